import { describe, expect, it } from 'vitest';
import { canEndVoyage, deriveVoyageState } from './voyage-state';
import type { VoyageEvent } from './voyage-types';

const ev = (event_type: string, extra: Partial<VoyageEvent> = {}): VoyageEvent => ({ event_type, ...extra });

describe('deriveVoyageState and canEndVoyage', () => {
  it.each([
    ['lock_in without lock_out', [ev('voyage_start'), ev('lock_in', { lock_id: 'L1' })], 'voyages.end.blocked_in_lock'],
    ['lock_in then lock_out', [ev('voyage_start'), ev('lock_in', { lock_id: 'L1' }), ev('lock_out')], null],
    ['loading running', [ev('loading_start')], 'voyages.end.blocked_loading'],
    ['unloading running', [ev('unloading_start')], 'voyages.end.blocked_unloading'],
    ['paused', [ev('pause_start')], 'voyages.end.blocked_paused'],
    ['pause closed by mooring_end', [ev('pause_start'), ev('mooring_end')], null],
    ['lock wins over loading', [ev('loading_start'), ev('lock_in')], 'voyages.end.blocked_in_lock'],
    ['unknown types change nothing', [ev('weather'), ev('voyage_end')], null],
  ])('%s', (_name, events, refusal) => {
    const decision = canEndVoyage(deriveVoyageState(events));
    expect(decision.allowed ? null : decision.reason).toBe(refusal);
  });

  it('keeps the lock id while in the lock and the pilot name trimmed', () => {
    const state = deriveVoyageState([ev('lock_in', { lock_id: 'L7' }), ev('pilot_in', { description: '  Jean ' })]);
    expect(state).toMatchObject({ inLock: true, currentLockId: 'L7', pilotAboard: true, currentPilotName: 'Jean' });
    expect(deriveVoyageState([ev('pilot_in', { description: '  ' })]).currentPilotName).toBeNull();
  });

  it('marks cargo unloaded unless the unloading was partial', () => {
    const loaded = [ev('loading_start'), ev('loading_end', { description: '[Chargement complet] 600 t' })];
    expect(deriveVoyageState(loaded)).toMatchObject({ loadingComplete: true, hasLoaded: true, loading: false });
    const partial = deriveVoyageState([...loaded, ev('unloading_start'), ev('unloading_end', { description: '[Déchargement partiel] 200 t' })]);
    expect(partial).toMatchObject({ cargoUnloaded: false, loadingComplete: true, hasUnloaded: true });
    const full = deriveVoyageState([...loaded, ev('unloading_start'), ev('unloading_end', { description: 'Fini' })]);
    expect(full).toMatchObject({ cargoUnloaded: true, loadingComplete: false });
  });

  it('takes the mooring reason from the latest mooring or night stop while moored', () => {
    expect(deriveVoyageState([ev('mooring', { mooring_reason: 'attente' }), ev('night_stop')]).mooringReason).toBe('arret_nuit');
    expect(deriveVoyageState([ev('night_stop'), ev('mooring', { mooring_reason: 'attente' })]).mooringReason).toBe('attente');
    expect(deriveVoyageState([ev('mooring', { mooring_reason: 'attente' }), ev('mooring_end')]).mooringReason).toBeNull();
  });
});
