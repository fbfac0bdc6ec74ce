import { describe, expect, it } from 'vitest';
import { deriveVoyageState, type VoyageEvent } from '../voyages';
import { defaultUnit, loadingPrefill, unloadingCompleteDefault, unloadingPrefill } from './cargo-prefill';
import { buildEditBody, buildEventBody, type CaptureFields } from './event-body';
import { canEditEntry, insertEvent } from './event-order';
import { eventDetailRows } from './event-detail';
import { journalDetails, journalTitle, plainDescription } from './journal-line';
import { formatRouteDuration } from './route-duration';
import { dayNumber, handlingSinceMooring, locksRemain, tonnageLoaded } from './screen-values';
import { shortLockName } from './short-lock-name';
import { stateLabel } from './state-label';

const ev = (event_type: string, extra: Partial<VoyageEvent> = {}): VoyageEvent => ({ event_type, ...extra });
const kLockUuid = '2f1c4a7e-9b3d-4c5e-8f6a-1b2c3d4e5f60';

describe('shortLockName', () => {
  it.each([
    ['Ecluse n° 3 de Pont-sur-Yonne', 'Yonne', undefined, 'Pont'],
    ['No 12 Bis De Saint-Mammès', null, undefined, 'Saint-Mammès'],
    ["Écluse d'Épineau", null, undefined, 'Épineau'],
    ['Ecluses des Fontinettes', null, undefined, 'Fontinettes'],
    ['Ecluse de La Bouillie', null, undefined, 'Bouillie'],
    ['Ecluse du Coudray au Loing', 'loing', undefined, 'Coudray'],
    ['Ecluse de Varennes', null, 6, 'Varen…'],
    ['Ecluse 4', null, undefined, 'Ecluse 4'],
  ])('%s on %s → %s', (official, waterway, max, expected) => {
    expect(shortLockName(official, waterway, max)).toBe(expected);
  });
});

describe('formatRouteDuration', () => {
  const units = { minutes: 'min', hours: 'h', days: 'j' };
  it.each([
    [42.4, '42 min'],
    [60, '1h'],
    [125, '2h05'],
    [119.7, '2h'],
    [1400, '23h20'],
    [1410, '1j'],
    [1440, '1j'],
    [1770, '1j 6h'],
  ])('%s minutes → %s', (minutes, expected) => {
    expect(formatRouteDuration(minutes, units)).toBe(expected);
  });
});

describe('the unloading completion default', () => {
  it.each([
    [600, 300, 297, true, 3],
    [600, 300, 296, false, 4],
    [100, 0, 99.2, true, 0.8],
    [0, 0, 50, true, -50],
  ])('loaded %s, unloaded %s, now %s → checked %s', (loaded, unloaded, now, checked, remaining) => {
    expect(unloadingCompleteDefault(loaded, unloaded, now)).toEqual({ checked, remaining });
  });
});

describe('the cargo prefill', () => {
  const journal = [
    ev('loading_end', { cargo_weight_tons: '400.5', container_count: 10, container_count_dangerous: 2, voyage_barge_id: 'B1' }),
    ev('loading', { cargo_weight_tons: '200', voyage_barge_id: null }),
  ];

  it('takes what remains aboard the chosen unit, dangerous boxes only before any unloading', () => {
    expect(unloadingPrefill(journal, 'B1')).toEqual({ tons: '400.5', boxes: '10', dangerous: '2', note: { key: 'journal.capture.prefill_loaded' } });
    const later = [...journal, ev('unloading_end', { cargo_weight_tons: '100.25', container_count: 4, voyage_barge_id: 'B1' })];
    expect(unloadingPrefill(later, 'B1')).toEqual({
      tons: '300.25', boxes: '6', dangerous: '',
      note: { key: 'journal.capture.prefill_remaining', values: { charge: 400.5, deja: 100.25 } },
    });
    expect(unloadingPrefill(journal, null)?.tons).toBe('200');
    expect(unloadingPrefill(journal, 'B2')).toBeNull();
  });

  it('takes the contract for a loading, and the first unit not loaded yet', () => {
    expect(loadingPrefill({ cargo_tonnage_planned: 850, container_count: 0 })?.tons).toBe('850');
    expect(loadingPrefill({ cargo_tonnage_planned: null, container_count: null })).toBeNull();
    const units = [{ bargeId: null, name: 'own', loaded: true }, { bargeId: 'B1', name: 'B1', loaded: false }];
    expect(defaultUnit(units, true)?.bargeId).toBe('B1');
    expect(defaultUnit(units, false)?.bargeId).toBeNull();
  });
});

describe('buildEventBody', () => {
  const base: CaptureFields = { id: 'E1', eventType: 'note', eventAt: '2026-05-04T08:00:00.000Z', note: '' };
  const cargo = { tons: '12,345', boxes: '', dangerous: '3', cones: '2', stopId: null, unitShown: false, bargeId: 'B1' };

  it.each<[string, Partial<CaptureFields>, Record<string, unknown>]>([
    ['a reference lock by its id', { eventType: 'lock_in', lock: { id: kLockUuid, name: 'Pont' }, note: 'attente' },
      { lockId: kLockUuid, description: 'attente' }],
    ['a lock found nearby without a reference id, by its name', { eventType: 'lock_out', lock: { id: 'euris:FR123', name: 'Pont' }, note: 'ok' },
      { description: 'Pont — ok' }],
    ['a complete loading end', { eventType: 'loading_end', complete: true, note: 'fin', cargo }, { description: '[Chargement complet] · fin', cargoWeightTons: '12.345' }],
    ['a partial unloading end', { eventType: 'unloading_end', complete: false, cargo }, { description: '[Déchargement partiel]' }],
    ['a pilot by name', { eventType: 'pilot_in', pilotName: ' Jean ', note: 'x' }, { description: 'Jean' }],
    ['a wait', { eventType: 'wait', waitMinutes: '25' }, { waitMinutes: 25 }],
  ])('%s', (_name, fields, expected) => {
    expect(buildEventBody({ ...base, ...fields })).toMatchObject(expected);
  });

  it('sends dangerous boxes and cones only with boxes, and the barge only when the unit was asked', () => {
    const without = buildEventBody({ ...base, eventType: 'loading', cargo });
    expect(without).toEqual({ id: 'E1', eventType: 'loading', eventAt: base.eventAt, cargoWeightTons: '12.345', voyageStopId: null });
    const withBoxes = buildEventBody({ ...base, eventType: 'loading', cargo: { ...cargo, boxes: '8', cones: '', unitShown: true } });
    expect(withBoxes).toMatchObject({ containerCount: 8, containerCountDangerous: 3, voyageBargeId: 'B1' });
    expect(withBoxes).not.toHaveProperty('hazardCones');
  });

  it('keeps only readable readings of a mooring, the location trimmed and empty meters as null', () => {
    const body = buildEventBody({
      ...base, eventType: 'mooring',
      mooring: { reason: 'mise_a_port', location: ' Quai de Rouen ', engineHours: '', tankLevel: '1200,5',
        readings: [{ engineId: 'M1', value: '1234,5' }, { engineId: 'M2', value: '-3' }, { engineId: 'M3', value: 'abc' }] },
    });
    expect(body).toMatchObject({
      mooringReason: 'mise_a_port', mooringLocation: 'Quai de Rouen', engineHours: null, fuelTankLevelLiters: 1200.5,
      engineReadings: [{ boat_engine_id: 'M1', hours: 1234.5 }],
    });
  });
});

describe('the journal order and provisional entries', () => {
  it('puts a start first and an end last at one instant, others in arrival order', () => {
    const at = '2026-05-04T08:00:00.000Z';
    const list = insertEvent([ev('note', { id: 'a', event_at: at }), ev('voyage_end', { id: 'e', event_at: at })], ev('voyage_start', { id: 's', event_at: at }));
    const withArrival = insertEvent(list, ev('mooring', { id: 'm', event_at: at }));
    expect(withArrival.map((e) => e.id)).toEqual(['s', 'a', 'm', 'e']);
    expect(insertEvent(withArrival, ev('note', { id: 'early', event_at: '2026-05-04T07:00:00.000Z' }))[0].id).toBe('early');
  });

  it('does not edit a provisional entry, a refill or a barge movement', () => {
    expect(['optimistic-start-1', 'fuel-refill:9', 'voyage-barge:2', kLockUuid].map((id) => canEditEntry(ev('note', { id })))).toEqual([false, false, false, true]);
  });
});

describe('the journal line', () => {
  it('names the lock from the description when it is not in the reference, and shows the note alone', () => {
    const e = ev('lock_in', { description: 'Pont — attente 20 min' });
    expect(journalTitle(e)).toEqual({ typeKey: 'journal.event_type.lock_in', suffix: 'Pont', badges: [] });
    expect(plainDescription(e)).toBe('attente 20 min');
    expect(plainDescription(ev('lock_in', { lock_name: 'Pont', description: 'RAS' }))).toBe('RAS');
  });

  it('marks loading complete and partial unloading and strips the marker', () => {
    const e = ev('unloading_end', { description: '[Déchargement partiel] · reprise demain', cargo_weight_tons: '296' });
    expect(journalTitle(e).badges).toEqual(['partial']);
    expect(journalDetails(e)).toEqual([{ key: 'journal.line.tons', values: { value: '296' } }, 'reprise demain']);
    expect(journalTitle(ev('loading_end', { description: '[Chargement complet]' })).badges).toEqual(['complete']);
  });

  it('shows each engine with several readings, the main hours with one, and none for a start', () => {
    const readings = [{ label: 'Bâbord', hours: 100 }, { label: 'Tribord', hours: '101.25' }];
    expect(journalDetails(ev('mooring_end', { engine_readings: readings }))).toEqual([
      { key: 'journal.line.engine_named', values: { name: 'Bâbord', hours: '100.0' } },
      { key: 'journal.line.engine_named', values: { name: 'Tribord', hours: '101.3' } },
    ]);
    expect(journalDetails(ev('voyage_start', { engine_hours: 5 }))).toEqual([]);
    expect(journalDetails(ev('mooring', { mooring_location: 'Rouen' }))).toEqual([{ key: 'journal.line.no_readings' }, 'Rouen']);
  });
});

describe('the screen values', () => {
  it('states the situation from the events', () => {
    const name = (key: string) => key.split('.').pop() ?? '';
    const label = (events: VoyageEvent[]) => stateLabel(deriveVoyageState(events), events, name);
    expect(label([]).key).toBe('journal.state.waiting');
    expect(label([ev('voyage_start'), ev('mooring', { mooring_reason: 'arret_nuit', mooring_location: 'Sens' })])).toEqual({
      key: 'journal.state.moored_reason_location', values: { reason: 'arret_nuit', location: 'Sens' },
    });
    expect(label([ev('voyage_start'), ev('pilot_in', { description: 'Jean' })]).values).toEqual({ name: 'Jean' });
    expect(label([ev('voyage_start'), ev('pause_start')]).key).toBe('journal.state.paused');
    expect(label([ev('voyage_start'), ev('voyage_end')]).key).toBe('journal.state.finished');
  });

  it('knows when cargo was handled since the last mooring, and whether locks remain', () => {
    expect(handlingSinceMooring([ev('loading_start')])).toBe(true);
    expect(handlingSinceMooring([ev('loading_start'), ev('mooring')])).toBe(false);
    expect(handlingSinceMooring([ev('mooring'), ev('unloading_end')])).toBe(true);
    const progress = { locks: [{ id: 'a', name: 'A', passed: true }] };
    expect([locksRemain('voyage', progress), locksRemain('day', progress), locksRemain('voyage', { locks: [] })]).toEqual([false, true, true]);
  });

  it('counts the day and the tonnage loaded', () => {
    expect(dayNumber('2026-05-01T06:00:00Z', new Date('2026-05-03T05:00:00Z'))).toBe(2);
    expect(tonnageLoaded([ev('loading', { cargo_weight_tons: '300.5' }), ev('loading_end', { cargo_weight_tons: '299.5' })], 10)).toBe(600);
    expect(tonnageLoaded([ev('loading_start')], '450')).toBe(450);
  });
});

describe('buildEditBody', () => {
  const fields = {
    eventAt: '2026-05-04T08:30:00.000Z', note: '', tons: '', boxes: '4', waitMinutes: '', fuelLiters: '', incidentType: '', incidentParty: '',
    mooringReason: '', mooringLocation: '', engineHours: '1200,5', tankLevel: '', photoUrls: [],
  };

  it('keeps the marker or the lock name ahead of the edited note, and clears what was emptied', () => {
    expect(buildEditBody({ event_type: 'unloading_end', description: '[Déchargement partiel] · ancien' }, { ...fields, note: 'reprise lundi' }))
      .toMatchObject({ description: '[Déchargement partiel] · reprise lundi', cargoWeightTons: null, containerCount: 4 });
    expect(buildEditBody({ event_type: 'lock_in', description: 'Pont — attente', lock_id: null }, fields)).toMatchObject({ description: 'Pont' });
    expect(buildEditBody({ event_type: 'lock_in', description: 'attente', lock_id: kLockUuid }, fields)).toMatchObject({ description: null });
  });

  it('sends the readings of a start without a note, and a mooring reason left at "—" as null', () => {
    expect(buildEditBody({ event_type: 'voyage_start' }, { ...fields, note: 'x' })).toEqual({
      eventAt: fields.eventAt, photoUrls: [], engineHours: 1200.5, fuelTankLevelLiters: null,
    });
    expect(buildEditBody({ event_type: 'mooring' }, { ...fields, mooringLocation: ' Sens ' })).toMatchObject({ mooringReason: null, mooringLocation: 'Sens' });
  });
});

describe('eventDetailRows', () => {
  it('lists what the entry carries, per engine when several, the position to 5 decimals', () => {
    const rows = eventDetailRows(ev('mooring', {
      event_at: '2026-05-04T17:00:00Z', created_by_name: 'Jean', mooring_reason: 'mise_a_port', mooring_location: 'Sens', berth_name: 'Quai de Sens',
      engine_readings: [{ label: 'Bâbord', hours: 10 }, { label: 'Tribord', hours: 11 }], latitude: 48.1973456, longitude: 3.2831, description: 'RAS',
    }), () => 'le 4 mai');
    expect(rows.map((r) => [r.label.key.split('.').pop(), r.value])).toEqual([
      ['at', 'le 4 mai'], ['author', 'Jean'], ['reason', { key: 'journal.mooring_reason.mise_a_port' }], ['place', 'Sens'], ['berth', 'Quai de Sens'],
      ['engine_named', '10'], ['engine_named', '11'], ['position', '48.19735, 3.28310'], ['description', 'RAS'],
    ]);
    expect(eventDetailRows(ev('loading', { container_count_dangerous: 2, hazard_cones: 0 }), String).map((r) => r.value)).toEqual(['2', { key: 'journal.capture.cones_none' }]);
  });
});
