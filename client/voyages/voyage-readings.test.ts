import { describe, expect, it } from 'vitest';
import { ApiError } from '../core/api/api-error';
import { formErrors } from '../core/api/field-errors';
import { arrivalLevel, highConsumption, type ReadingsContext, type ReadingsInput, readingsFieldMap, readingsPrefill, readingsRefusal, readingsResult } from './voyage-readings';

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

  // Each refusal names the field it is shown on; the main hours are the main engine's counter.
  it.each<[string, Partial<ReadingsInput>, Partial<ReadingsContext>, string | null, string | null]>([
    ['main hours below the main engine\'s counter', { mode: 'start', hoursText: '38236' }, { startHours: null, main: { id: 'm', label: 'Moteur bâbord', last_reading: { hours: 38250.5 } } }, 'hours', 'voyages.readings.engine_below_last'],
    ['main hours at the main engine\'s counter', { mode: 'start', hoursText: '38250,5' }, { startHours: null, main: { id: 'm', label: 'Moteur bâbord', last_reading: { hours: 38250.5 } } }, null, null],
    ['end hours below the start, on the hours', { hoursText: '999' }, {}, 'hours', 'voyages.readings.hours_below_start'],
    ['another engine below its counter, on its own field', { engineTexts: { e2: '40' } }, { engines: [{ id: 'e2', label: 'Tribord', last_reading: { hours: 50 } }] }, 'engine-e2', 'voyages.readings.engine_below_last'],
    ['litres consumed without a start level', { fuelMode: 'consumed', consumedText: '10' }, { startFuel: null }, 'consumed', 'voyages.readings.consumed_without_start'],
  ])('%s', (_name, typed, context, field, key) => {
    const refusal = readingsRefusal(input(typed), ctx(context));
    expect([refusal?.field ?? null, refusal?.key ?? null]).toEqual([field, key]);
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
    expect(bad).toEqual({ error: { field: 'engine-e3', key: 'voyages.readings.engine_invalid', values: { name: 'Babord' } } });
  });
});

describe('readings offered in the dialog', () => {
  const vaillant = [
    { id: 'port', label: 'Moteur bâbord', is_main: true, last_reading: { hours: 38250.5 } },
    { id: 'starboard', label: 'Moteur tribord', is_main: false, last_reading: { hours: 38190 } },
    { id: 'new', label: 'Propulseur', is_main: false, last_reading: null },
  ];

  it.each<[string, Parameters<typeof readingsPrefill>[0], { fuel: number | null; hours: number | null }, number | null]>([
    // The boat's last voyage started at 38 236 h, the engine was read at 38 250,5 h since.
    ['the engine read after the last voyage', vaillant, { fuel: 16800, hours: 38236 }, 38250.5],
    ['the last voyage\'s hours above a counter never recorded on the engine', vaillant, { fuel: 16800, hours: 38260 }, 38260],
    ['no main engine: the boat\'s last hours', vaillant.filter((e) => !e.is_main), { fuel: null, hours: 1200.5 }, 1200.5],
    ['nothing known', [], { fuel: null, hours: null }, null],
  ])('prefills the main hours from %s', (_name, engines, last, hours) => {
    expect(readingsPrefill(engines, last).hours).toBe(hours);
  });

  it('prefills every other engine with its own latest counter, and the fuel as given', () => {
    expect(readingsPrefill(vaillant, { fuel: 16800, hours: 38236 })).toEqual({ fuel: 16800, hours: 38250.5, engineHours: { starboard: 38190, new: null } });
  });

  it('offers values that pass the checks as they stand', () => {
    const prefill = readingsPrefill(vaillant, { fuel: 16800, hours: 38236 });
    const typed: ReadingsInput = {
      mode: 'start', fuelMode: 'gauge', fuelText: String(prefill.fuel), consumedText: '', hoursText: String(prefill.hours), catchUp: false, catchUpText: '',
      engineTexts: Object.fromEntries(Object.entries(prefill.engineHours).map(([id, h]) => [id, h === null ? '' : String(h)])),
    };
    const context: ReadingsContext = { startFuel: null, startHours: null, engines: vaillant.slice(1), main: vaillant[0], now: Date.now() };
    expect(readingsRefusal(typed, context)).toBeNull();
  });
});

describe('a refusal of the service in the readings dialog', () => {
  const main = { id: 'port', label: 'Moteur bâbord', is_main: true };
  const others = [{ id: 'starboard', label: 'Moteur tribord' }];
  const labels = (wire: string) => (wire.startsWith('engineReadings') ? 'Compteurs moteurs' : null);
  const refused = (details: Record<string, string[]>) => new ApiError(422, 'VALIDATION_ERROR', 'Certains champs sont invalides.', details);

  it.each<[string, Pick<ReadingsInput, 'mode' | 'fuelMode' | 'catchUp'>, Record<string, string[]>, Record<string, string>, string | null]>([
    ['the main counter of a start on the hours', { mode: 'start', fuelMode: 'gauge', catchUp: false }, { engineHoursStart: ['bas'] }, { hours: 'bas' }, null],
    ['the main counter of an end on the hours', { mode: 'end', fuelMode: 'gauge', catchUp: false }, { engineHoursEnd: ['bas'] }, { hours: 'bas' }, null],
    ['another engine on its own field', { mode: 'start', fuelMode: 'gauge', catchUp: false }, { 'engineReadings.starboard': ['bas'] }, { 'engine-starboard': 'bas' }, null],
    ['the fuel on the litres consumed when typed so', { mode: 'end', fuelMode: 'consumed', catchUp: false }, { fuelTankLevelLiters: ['négatif'] }, { consumed: 'négatif' }, null],
    ['an unknown engine under the form, by the form\'s label', { mode: 'start', fuelMode: 'gauge', catchUp: false }, { engineReadings: ['Moteur inconnu pour ce bateau.'] }, {},
      'Certains champs sont invalides. — Compteurs moteurs : Moteur inconnu pour ce bateau.'],
    ['the instant on its field once shown', { mode: 'start', fuelMode: 'gauge', catchUp: true }, { actualAt: ['futur'] }, { actual_at: 'futur' }, null],
  ])('%s', (_name, input, details, fields, summary) => {
    expect(formErrors(refused(details), readingsFieldMap(input, { others, main }, labels))).toEqual({ fields, summary });
  });
});
