import { describe, expect, it } from 'vitest';
import { deriveVoyageState, hasCargoAboard, type VoyageEvent } from '../voyages';
import { allowedEntries, type EntryType } from './allowed-entries';

const ev = (event_type: string, extra: Partial<VoyageEvent> = {}): VoyageEvent => ({ event_type, ...extra });
const start = ev('voyage_start');
const loaded = [ev('loading_start'), ev('loading_end', { cargo_weight_tons: '600' })];

function offered(events: VoyageEvent[], extra: { locksRemain?: boolean; ballast?: boolean } = {}): EntryType[] {
  const state = deriveVoyageState(events);
  return allowedEntries({ state, cargoAboard: hasCargoAboard(state), locksRemain: extra.locksRemain ?? true, ballast: extra.ballast ?? false });
}

describe('allowedEntries', () => {
  it('offers, moored in a lock, only what a moored boat may do and no lock exit', () => {
    expect(offered([start, ev('lock_in', { lock_id: 'L1' }), ev('mooring', { mooring_reason: 'en_attente' })])).toEqual([
      'mooring_end', 'fuel', 'pilot_in', 'incident', 'note', 'crew_change',
    ]);
    expect(offered([start, ev('lock_in', { lock_id: 'L1' })])).toContain('lock_out');
  });

  it.each([
    ['at port with cargo aboard', [start, ...loaded, ev('mooring', { mooring_reason: 'mise_a_port' })], true],
    ['waiting with cargo aboard', [start, ...loaded, ev('mooring', { mooring_reason: 'en_attente' })], false],
    ['after a partial unloading', [start, ...loaded, ev('unloading_start'), ev('unloading_end', { description: '[Déchargement partiel] · demain' })], true],
    ['after a complete unloading', [start, ...loaded, ev('unloading_start'), ev('unloading_end')], false],
  ])('unloading start %s: %s', (_name, events, expected) => {
    expect(offered(events).includes('unloading_start')).toBe(expected);
  });

  it('no longer offers a loading start once loading is complete, moored or not', () => {
    const complete = [start, ev('loading_start'), ev('loading_end', { description: '[Chargement complet]' })];
    expect(offered(complete)).not.toContain('loading_start');
    expect(offered([...complete, ev('mooring', { mooring_reason: 'mise_a_port' })])).not.toContain('loading_start');
    expect(offered([start, ev('mooring', { mooring_reason: 'mise_a_port' })])).toContain('loading_start');
  });

  it('hides the lock entry when no lock remains, and the cargo entries on a ballast voyage', () => {
    expect(offered([start], { locksRemain: false })).not.toContain('lock_in');
    expect(offered([start], { ballast: true }).filter((e) => e.includes('loading'))).toEqual([]);
  });

  it('puts an open incident end first, then an open mooring end', () => {
    expect(offered([start, ev('incident'), ev('mooring')]).slice(0, 2)).toEqual(['incident_end', 'mooring_end']);
  });

  it('keeps the boat busy while loading: no lock, no mooring, no crew relay', () => {
    const list = offered([start, ev('loading_start')]);
    expect(list).toEqual(expect.arrayContaining(['loading_end', 'fuel', 'note']));
    expect(list).not.toEqual(expect.arrayContaining(['lock_in']));
    expect(list).not.toContain('mooring');
    expect(list).not.toContain('crew_change');
  });
});
