import { describe, expect, it } from 'vitest';
import {
  arrivalLevel, canEndVoyage, deriveVoyageState, highConsumption, maintenanceNotice, monthChoices, readingsRefusal,
  readingsResult, sortStops, stopBody, stopFormRefusal, suggestDraught, voyageBody, voyageDateLine, voyageMonthKey,
  initialStatus, lockHoursLine, adnPicked, adnTyped, cargoPicked, cargoTyped, voyageFormRefusal, type ReadingsContext, type ReadingsInput, type StopForm, type VoyageForm,
} from './voyage-logic';
import type { Voyage, VoyageEvent, VoyageStop } from './voyage-types';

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

const voyage = (v: Partial<Voyage>): Voyage => ({
  id: 'v', reference: 'R', status: 'planned', kind: 'voyage', boat_id: 'b', departure_port: null, arrival_port: null,
  departure_planned_at: null, arrival_planned_at: null, departure_actual_at: null, arrival_actual_at: null, created_at: null,
  cargo_type: null, cargo_tonnage_planned: null, container_count: null, fuel_tank_level_start_liters: null, engine_hours_start: null, ...v,
});

describe('voyage cards', () => {
  it.each([
    [{ arrival_actual_at: '2026-03-02T10:00:00Z', departure_planned_at: '2026-02-27T08:00:00Z' }, '2026-03'],
    [{ arrival_planned_at: '2026-04-01T10:00:00Z', departure_actual_at: '2026-03-30T08:00:00Z' }, '2026-04'],
    [{ departure_planned_at: '2026-05-01T08:00:00Z', created_at: '2026-04-20T08:00:00Z' }, '2026-05'],
    [{ created_at: '2026-04-20T08:00:00Z' }, '2026-04'],
    [{}, null],
  ])('month key of %o is %s', (fields, key) => {
    expect(voyageMonthKey(voyage(fields))).toBe(key);
  });

  it('offers the loaded months newest first when the service sends none', () => {
    const list = [voyage({ created_at: '2026-01-05T00:00:00Z' }), voyage({ created_at: '2026-03-05T00:00:00Z' }), voyage({ created_at: '2026-01-09T00:00:00Z' })];
    expect(monthChoices([], list)).toEqual(['2026-03', '2026-01']);
    expect(monthChoices(['2025-12'], list)).toEqual(['2025-12']);
  });

  it.each([
    [{ departure_planned_at: '2026-03-01T08:00:00Z', arrival_planned_at: '2026-03-01T18:00:00Z' }, { second: null, planned: true }],
    [{ departure_actual_at: '2026-03-01T08:00:00Z', arrival_planned_at: '2026-03-03T18:00:00Z' }, { second: '2026-03-03T18:00:00Z', planned: false }],
    [{ arrival_planned_at: '2026-03-03T18:00:00Z' }, { first: '2026-03-03T18:00:00Z', second: null, planned: true }],
  ])('date line of %o', (fields, expected) => {
    expect(voyageDateLine(voyage(fields))).toMatchObject(expected);
  });

  it('lets a status in the URL win over the remembered one', () => {
    expect(initialStatus('completed', 'planned')).toBe('completed');
    expect(initialStatus('bogus', 'planned')).toBe('planned');
    expect(initialStatus(null, 'junk')).toBe('all');
  });
});

describe('readings dialog checks', () => {
  const input = (v: Partial<ReadingsInput>): ReadingsInput => ({
    mode: 'end', fuelMode: 'gauge', fuelText: '', consumedText: '', hoursText: '', engineTexts: {}, catchUp: false, catchUpText: '', ...v,
  });
  const now = Date.parse('2026-03-10T12:00:00Z');
  const ctx = (v: Partial<ReadingsContext> = {}): ReadingsContext => ({ startFuel: 500, startHours: 1000, engines: [], now, ...v });

  it('never computes an arrival level below zero', () => {
    expect(arrivalLevel(input({ fuelMode: 'consumed', consumedText: '800' }), ctx())).toBe(0);
    expect(arrivalLevel(input({ fuelMode: 'consumed', consumedText: '120,5' }), ctx())).toBe(379.5);
  });

  it.each([
    ['consumed without a start level', { fuelMode: 'consumed' as const, consumedText: '10' }, { startFuel: null }, 'voyages.readings.consumed_without_start'],
    ['end hours equal to the start', { hoursText: '1000' }, {}, null],
    ['end hours 0.1 below the start', { hoursText: '999,9' }, {}, 'voyages.readings.hours_below_start'],
    ['an engine below its last reading', { engineTexts: { e2: '40' } }, { engines: [{ id: 'e2', label: 'Tribord', last_reading: { hours: 50 } }] }, 'voyages.readings.engine_below_last'],
  ])('%s', (_name, typed, context, refusal) => {
    expect(readingsRefusal(input(typed), ctx(context))?.key ?? null).toBe(refusal);
  });

  it('names both values when the end hours are below the start', () => {
    expect(readingsRefusal(input({ hoursText: '999.9' }), ctx())?.values).toEqual({ value: 999.9, min: 1000 });
  });

  it.each([
    ['600 L/h asks', '1001', '0', true],
    ['500 L/h exactly does not', '1001', '100', false],
    ['no engine time does not', '1000', '0', false],
  ])('%s', (_name, hours, fuel, asks) => {
    const question = highConsumption(input({ hoursText: hours, fuelText: fuel }), ctx({ startFuel: fuel === '0' ? 600 : 600 }));
    expect(question !== null).toBe(asks);
  });

  it.each([
    ['30 s ahead', 30_000, null],
    ['2 min ahead', 120_000, 'voyages.readings.catch_up_future'],
    ['an hour ago', -3_600_000, null],
  ])('catch-up %s', (_name, offset, refusal) => {
    const local = new Date(now + offset);
    const text = `${local.getFullYear()}-${String(local.getMonth() + 1).padStart(2, '0')}-${String(local.getDate()).padStart(2, '0')}T${String(local.getHours()).padStart(2, '0')}:${String(local.getMinutes()).padStart(2, '0')}:${String(local.getSeconds()).padStart(2, '0')}`;
    const answer = readingsResult(input({ catchUp: true, catchUpText: text }), ctx());
    expect('error' in answer ? answer.error.key : null).toBe(refusal);
  });

  it('refuses an empty or unreadable catch-up date', () => {
    const key = (text: string) => { const a = readingsResult(input({ catchUp: true, catchUpText: text }), ctx()); return 'error' in a ? a.error.key : null; };
    expect(key('')).toBe('voyages.readings.catch_up_empty');
    expect(key('demain')).toBe('voyages.readings.catch_up_invalid');
  });

  it('sends only the engine readings filled in, and null for unreadable fuel', () => {
    const engines = [{ id: 'e2', label: 'Tribord' }, { id: 'e3', label: 'Babord' }];
    const answer = readingsResult(input({ mode: 'start', fuelText: 'abc', hoursText: '12,5', engineTexts: { e2: '3,5' } }), ctx({ engines }));
    expect(answer).toEqual({ result: { fuelTankLevelLiters: null, hours: 12.5, actualAt: new Date(now).toISOString(), engineReadings: [{ boat_engine_id: 'e2', hours: 3.5 }] } });
    const bad = readingsResult(input({ engineTexts: { e3: 'x' } }), ctx({ engines }));
    expect(bad).toEqual({ error: { key: 'voyages.readings.engine_invalid', values: { name: 'Babord' } } });
  });
});

describe('maintenance notice', () => {
  it('keeps the notified upcoming and overdue items, overdue first', () => {
    const notice = maintenanceNotice([
      { name: 'Vidange', notify: true, status: 'upcoming' },
      { name: 'Filtre', notify: false, status: 'overdue' },
      { name: 'Courroie', notify: true, status: 'overdue' },
      { name: 'Turbo', notify: true, status: 'ok' },
    ]);
    expect(notice?.overdue).toBe(true);
    expect(notice?.items.map((i) => i.name)).toEqual(['Courroie', 'Vidange']);
    expect(maintenanceNotice([{ name: 'Turbo', notify: true, status: 'ok' }])).toBeNull();
  });
});

describe('draught suggestion', () => {
  const table = [
    { tirant_eau_m: 2.5, vrac_t: 800, cereales_t: null, farine_t: 700, ferrailles_t: null },
    { tirant_eau_m: 2.0, vrac_t: 500, cereales_t: null, farine_t: 400, ferrailles_t: null },
  ];
  it.each([
    ['sable', 650, 2.25],
    ['sable', 300, 2.0],
    ['sable', 900, 2.5],
    ['Farine de blé', 550, 2.25],
    ['blé', 650, null],
    ['sable', 0, null],
    ['Sable de Loire', 650, 2.25],
    ['Orge de brasserie', 650, null],
  ])('%s, %s t → %s m', (cargo, tonnage, draught) => {
    expect(suggestDraught(table, cargo, tonnage)).toBe(draught);
  });
});

describe('stops', () => {
  const stop = (id: string, sequence: number, stop_type: VoyageStop['stop_type'], planned_at: string | null = null): VoyageStop => ({ id, sequence, stop_type, port: id, planned_at });
  const stops = [stop('a', 1, 'unloading', '2026-03-03T08:00:00Z'), stop('b', 2, 'loading'), stop('c', 3, 'transit', '2026-03-01T08:00:00Z'), stop('d', 4, 'loading', '2026-03-01T08:00:00Z')];
  it.each([
    ['sequence', ['a', 'b', 'c', 'd']],
    ['planned', ['c', 'd', 'a', 'b']],
    ['type', ['b', 'd', 'c', 'a']],
  ] as const)('%s order', (order, ids) => {
    expect(sortStops(stops, order).map((s) => s.id)).toEqual(ids);
  });

  const form = (v: Partial<StopForm>): StopForm => ({
    stopType: 'loading', port: 'Rouen', eurisIsrs: null, plannedAt: '', actualAt: '', cargoType: '', cargoTonnageT: '',
    cargoContainerCount: '', cargoDescription: '', loiPlancheHours: '', surestariesHours: '', notes: '', ...v,
  });
  it.each([
    [{ port: '  ' }, 'voyages.stop.port_required'],
    [{ surestariesHours: '2,5' }, null],
    [{ surestariesHours: '-1' }, 'voyages.stop.surestaries_invalid'],
    [{ surestariesHours: 'abc' }, 'voyages.stop.surestaries_invalid'],
  ])('stop check %o', (fields, refusal) => {
    expect(stopFormRefusal(form(fields))?.key ?? null).toBe(refusal);
  });
  it('sends decimal-comma surestaries, and none for a transit', () => {
    expect(stopBody(form({ surestariesHours: '2,5' })).surestariesHours).toBe(2.5);
    expect(stopBody(form({ stopType: 'transit', surestariesHours: '2,5' })).surestariesHours).toBeNull();
  });
});

const kVoyageForm: VoyageForm = {
  boatId: 'b', reference: ' V-1 ', kind: 'voyage', departurePort: 'Rouen', arrivalPort: 'Paris', departurePlannedAt: '',
  arrivalPlannedAt: '', isBallast: false, cargoType: 'blé', cargoTonnagePlanned: '650,5', containerCount: '', draughtActualM: '',
  airDraughtCm: '', notes: '', cargoNstCode: null, cargoHsCode: null, adnName: '', cargoAdnUnNumber: null, cargoHazardCones: null,
  emergencyPhone: '', crewCountActual: '', compositionOverride: '',
};

describe('voyage body', () => {
  const form = kVoyageForm;
  it('sends null cargo for a ballast run and null ports for a day', () => {
    expect(voyageBody(form)).toMatchObject({ reference: 'V-1', cargoTonnagePlanned: 650.5, departurePort: 'Rouen' });
    expect(voyageBody({ ...form, isBallast: true })).toMatchObject({ cargoType: null, cargoTonnagePlanned: null, containerCount: null, transportContractId: null });
    expect(voyageBody({ ...form, kind: 'day' })).toMatchObject({ departurePort: null, arrivalPort: null });
  });
});

describe('declaration data in the voyage body', () => {
  const wheat = { code: '100199', nst_code: '01.1', name_fr: 'Blé tendre et méteil, autres' };
  const gasOil = {
    code: '1202-III', un_number: '1202', proper_shipping_name_fr: 'GAZOLE', hazard_class: '3', packing_group: 'III', hazard_cones: 0, notes: 'Bateau-citerne type N',
  };
  const petrol = { ...gasOil, code: '1203-II', un_number: '1203', proper_shipping_name_fr: 'ESSENCE', packing_group: 'II', hazard_cones: 1 };
  const body = (...patches: Partial<VoyageForm>[]) => voyageBody(Object.assign({ ...kVoyageForm }, ...patches));

  it.each([
    ['a picked suggestion gives the name and both codes', [cargoPicked(wheat)], { cargoType: 'Blé tendre et méteil, autres', cargoHsCode: '100199', cargoNstCode: '01.1' }],
    ['typing over a picked cargo drops both codes', [cargoPicked(wheat), cargoTyped('Blé tendre')], { cargoType: 'Blé tendre', cargoHsCode: null, cargoNstCode: null }],
    ['a code without NST group or name gives the code as name', [cargoPicked({ code: '2523' })], { cargoType: '2523', cargoHsCode: '2523', cargoNstCode: null }],
    ['a picked entry gives its UN number and cones', [adnPicked(petrol)], { cargoAdnUnNumber: '1203', cargoHazardCones: 1 }],
    ['the cones may be overridden', [adnPicked(petrol), { cargoHazardCones: 3 }], { cargoAdnUnNumber: '1203', cargoHazardCones: 3 }],
    ['an entry with no cones gives 0, not null', [adnPicked(gasOil)], { cargoAdnUnNumber: '1202', cargoHazardCones: 0 }],
    ['typing over a picked entry drops UN number and cones', [adnPicked(petrol), adnTyped('ESSENCE SP')], { cargoAdnUnNumber: null, cargoHazardCones: null }],
  ])('%s', (_name, patches, expected) => {
    expect(body(...patches)).toMatchObject(expected);
  });

  it('trims the texts and sends null for empty ones', () => {
    expect(body({ compositionOverride: '  1 automoteur + 2 barges ', emergencyPhone: ' +33 1 45 42 59 59 ', crewCountActual: '3' }))
      .toMatchObject({ compositionOverride: '1 automoteur + 2 barges', emergencyPhone: '+33 1 45 42 59 59', crewCountActual: 3 });
    expect(body({ compositionOverride: '   ', emergencyPhone: ' ', crewCountActual: '' }))
      .toMatchObject({ compositionOverride: null, emergencyPhone: null, crewCountActual: null });
  });

  it('keeps the goods codes and the dangerous goods of a ballast run, with no cargo name', () => {
    expect(body(cargoPicked(wheat), adnPicked(petrol), { isBallast: true, emergencyPhone: '112' }))
      .toMatchObject({ cargoType: null, cargoHsCode: '100199', cargoNstCode: '01.1', cargoAdnUnNumber: '1203', cargoHazardCones: 1 });
  });

  it.each([
    ['a UN number without emergency phone', [adnPicked(petrol)], 'voyages.form.declaration.phone_required'],
    ['a UN number with a blank phone', [adnPicked(petrol), { emergencyPhone: '  ' }], 'voyages.form.declaration.phone_required'],
    ['a UN number with a phone', [adnPicked(petrol), { emergencyPhone: '112' }], null],
    ['a ballast run, whose declaration is hidden', [adnPicked(petrol), { isBallast: true }], null],
    ['a missing boat goes first', [adnPicked(petrol), { boatId: '' }], 'voyages.form.required'],
  ])('refuses saving: %s', (_name, patches, refusal) => {
    expect(voyageFormRefusal(Object.assign({ ...kVoyageForm }, ...patches))?.key ?? null).toBe(refusal);
  });
});

describe('lock opening hours', () => {
  it.each([
    [{ is_24h: true, closed: true }, { key: 'voyages.route.open_24h', closed: false }],
    [{ closed: true }, { key: 'voyages.route.closed_today', closed: true }],
    [{ open_from: '07:00', open_to: '19:00', windows: [{ start: '07:00', end: '19:00', status: 'Service COMMERCIAL' }] }, { key: null, text: '07:00–19:00', commercial: true, tip: '07:00–19:00 · Service COMMERCIAL' }],
  ])('%o', (hours, expected) => {
    expect(lockHoursLine(hours)).toMatchObject(expected);
  });
  it('says nothing without both bounds', () => {
    expect(lockHoursLine({ open_from: '07:00' })).toBeNull();
    expect(lockHoursLine(null)).toBeNull();
  });
});

// ---- Itinerary: replacing a lock and water data ----
import { isReplaceableLock, lockAlternativeChoices, lockReplacedMessage, waterDataLines, waterDataUnavailable } from './voyage-logic';

describe('replacing a lock', () => {
  it.each([
    ['FRADYSEIAVLOCKS00729', true],
    ['frchtseiavlocks00369', true],
    ['FRXXXLOCKS', false],
    ['FRXXXBRIDG00012', false],
    ['', false],
    [null, false],
  ])('code %s replaceable: %s', (code, expected) => {
    expect(isReplaceableLock(code)).toBe(expected);
  });

  it('offers only alternatives with a code, distances in km to one decimal', () => {
    const choices = lockAlternativeChoices([
      { isrs_code: 'FRBOUSEIAVLOCKS00370', name: 'Bougival', waterway: 'Seine', distance_m: 3249 },
      { isrs_code: null, name: 'Sans code', distance_m: 100 },
      { isrs_code: '  ', name: 'Blanc', distance_m: 100 },
      { isrs_code: 'FRSURSEIAVLOCKS00168', name: 'Suresnes', distance_m: 12_960 },
      { isrs_code: 'FRANDSEIAVLOCKS00001', name: 'Sans distance', distance_m: null },
    ]);
    expect(choices.map((c) => [c.name, c.distance_km])).toEqual([['Bougival', 3.2], ['Suresnes', 13], ['Sans distance', null]]);
  });

  it.each([
    ['swap', null, 'swapped'],
    ['replan', { recalculated: true, swapped: false }, 'replanned'],
    ['replan', { recalculated: false, swapped: true }, 'swapped'],
    ['replan', {}, 'replanned'],
  ] as const)('%s answered %o tells "%s"', (mode, answer, told) => {
    const { title, message } = lockReplacedMessage(mode, answer);
    expect(title.key).toBe(`voyages.route.replace.${told}_title`);
    expect(message.key).toBe(`voyages.route.replace.${told}_text`);
  });
});

describe('water data of a planned lock', () => {
  const perLock = [
    {
      sequence_order: 2,
      level: { name: 'Paris-Austerlitz', value: 2.46, unit: 'm', measuredAt: '2026-12-19T06:00:00Z', stale: true },
      discharge: { name: 'Paris-Austerlitz', value: '312.04', unit: 'm3/s', measuredAt: null, stale: false },
    },
    { sequence_order: 3, level: { name: null, value: null, unit: 'm' }, discharge: null },
  ];

  it('matches on the position in the list and rounds to one decimal', () => {
    expect(waterDataLines(perLock, 2)).toEqual([
      { labelKey: 'voyages.route.water_level', value: 2.5, unit: 'm', stale: true, station: 'Paris-Austerlitz', measuredAt: '2026-12-19T06:00:00Z' },
      { labelKey: 'voyages.route.water_discharge', value: 312, unit: 'm3/s', stale: false, station: 'Paris-Austerlitz', measuredAt: null },
    ]);
    expect(waterDataLines(perLock, 1)).toEqual([]);
    expect(waterDataLines(undefined, 2)).toEqual([]);
  });

  it('keeps a measure without value as absent', () => {
    const [level, discharge] = waterDataLines(perLock, 3);
    expect([level.value, level.station, discharge.value, discharge.unit, discharge.stale]).toEqual([null, null, null, '', false]);
    expect(waterDataLines([{ sequence_order: 1, level: { value: 'n/a' }, discharge: { value: ' ' } }], 1).map((l) => l.value)).toEqual([null, null]);
  });

  it.each([
    [{ available: false, message: 'Aucune source : pas de données.' }, 'Aucune source : pas de données.'],
    [{ available: false }, null],
    [{ available: true, message: 'ignored' }, null],
    [undefined, null],
  ])('no-data notice for %o', (answer, expected) => {
    expect(waterDataUnavailable(answer)).toBe(expected);
  });
});
