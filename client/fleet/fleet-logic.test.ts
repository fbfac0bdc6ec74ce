import { describe, expect, it } from 'vitest';
import {
  aisIssues, aisSummary, applyPdfExtract, boatFromDraft, boatPayload, calibrationBadge, canSearch, capacityAt, chartScale, cleanEni,
  cleanMmsi, enrichmentPatch, enrichmentRows, formValuesOf, gapPercent, installedPower, kPollStart, lastStaticAge, markerRadius,
  nextPollState, parseHours, positionAge, readingAge, readingRefusal, sameValue, shipTypeLabel, validateBoatForm, visibleBoats,
  voyageDelta, type BoatFormValues, type PollState,
} from './fleet-logic';
import type { AisStatic, CapacityRow } from './fleet-types';

const kNow = Date.parse('2026-12-18T12:00:00Z');

describe('register look-up codes', () => {
  it.each<[string, string, string, string, boolean]>([
    ['12345678', '', '12345678', '', false], // an 8-digit MMSI and no ENI: no search
    ['226 012 340', '', '226012340', '', true],
    ['2260123401234', 'x', '226012340', '', true], // cut to 9 digits
    ['', '0182-3456', '', '01823456', true],
    ['', '018234567', '', '01823456', true],
    ['12', '1234567', '12', '1234567', false],
  ])('MMSI %j and ENI %j keep %j / %j; search %s', (mmsi, eni, mmsiKept, eniKept, search) => {
    expect(cleanMmsi(mmsi)).toBe(mmsiKept);
    expect(cleanEni(eni)).toBe(eniKept);
    expect(canSearch(cleanMmsi(mmsi), cleanEni(eni))).toBe(search);
  });

  it('polls on through four failures in a row, resets on success, stops at the fifth or on done / error', () => {
    const fail = (s: PollState, n: number) => Array.from({ length: n }).reduce<PollState>((acc) => nextPollState(acc, { ok: false, error: 'HTTP 502' }), s);
    const afterFour = fail(kPollStart, 4);
    expect(afterFour).toEqual({ failures: 4, lastError: 'HTTP 502', stopped: false });
    expect(fail(afterFour, 1)).toEqual({ failures: 5, lastError: 'HTTP 502', stopped: true });
    const reset = nextPollState(afterFour, { ok: true, done: false });
    expect(reset).toEqual({ failures: 0, lastError: null, stopped: false });
    expect(fail(reset, 4).stopped).toBe(false);
    expect(nextPollState(kPollStart, { ok: true, done: true }).stopped).toBe(true);
    expect(nextPollState(kPollStart, { ok: true, done: false, error: 'Registre indisponible' })).toEqual({ failures: 0, lastError: 'Registre indisponible', stopped: true });
  });

  it('creates from a draft with the defaults for what was not found', () => {
    expect(boatFromDraft({ mmsi: '226012340', length_overall: 110, current_destination: 'Rouen' })).toEqual({
      name: '(à compléter)', boat_type: 'automoteur', flag_country_code: 'FR', eni: null, mmsi: '226012340', call_sign: null,
      construction_year: null, length_overall: 110, beam_overall: null, draft_max: null, deadweight_tonnage: null, home_port: null,
      licensee_name: null, licensee_attribution_date: null,
    });
    expect(boatFromDraft({ name: 'Oise', boat_type: 'pousseur', flag_country_code: 'be' })).toMatchObject({ name: 'Oise', boat_type: 'pousseur', flag_country_code: 'BE' });
  });
});

describe('enrichment', () => {
  it.each<[unknown, unknown, boolean]>([
    [null, '', true],
    [undefined, '  ', true],
    [' FMVA ', 'fmva', true],
    [110, '110', true],
    [110, 110.5, false],
    [null, 'FMVA', false],
  ])('%j and %j are the same value: %s', (a, b, same) => expect(sameValue(a, b)).toBe(same));

  it('lists the found values that differ, ticks the empty ones, cuts the date on apply', () => {
    const boat = { name: 'Le Vaillant', call_sign: null, length_overall: 110, beam_overall: 11.4, licensee_name: 'SARL Seine', flag_country_code: 'FR' };
    const draft = {
      name: 'LE VAILLANT', call_sign: 'FMVA', length_overall: 109.9, beam_overall: null, licensee_name: 'Transports Seine',
      licensee_attribution_date: '2019-04-02T00:00:00Z', flag_country_code: 'fr', mmsi: '226012340',
    };
    const rows = enrichmentRows(boat, draft, { call_sign: { source: 'AIS' } });
    expect(rows.map((r) => [r.field, r.empty, r.source])).toEqual([
      ['call_sign', true, 'AIS'],
      ['length_overall', false, null],
      ['licensee_name', false, null],
      ['licensee_attribution_date', true, null],
    ]);
    const ticked = new Set(rows.filter((r) => r.empty).map((r) => r.field));
    expect(enrichmentPatch(rows, ticked)).toEqual({ call_sign: 'FMVA', licensee_attribution_date: '2019-04-02' });
  });
});

describe('AIS transponder check', () => {
  const healthyAis: AisStatic = {
    last_static_at: '2026-12-18T10:30:00Z', callsign: 'FMVA', ship_type_code: 79, inland_ship_type: 8010,
    length_meters: 110, beam_meters: 11.4, draught_meters: 3.2,
  };
  const boat = { length_overall: 110, beam_overall: 11.4, inland_vessel_type: null, mmsi: '226012340' };
  const keys = (ais: Partial<AisStatic>, b: Partial<typeof boat> = {}) => aisIssues({ ...boat, ...b }, { ...healthyAis, ...ais }, kNow).map((i) => `${i.level}:${i.key.replace('fleet.ais.', '')}`);

  it.each<[string, Partial<AisStatic>, Partial<typeof boat>, string[]]>([
    ['a healthy transponder', {}, {}, []],
    ['no static message ever', { last_static_at: null }, {}, ['error:no_static']],
    ['a static message 25 hours old', { last_static_at: '2026-12-17T11:00:00Z' }, {}, ['warning:stale']],
    ['an AIS beam of 0 m (also far from the entered beam)', { beam_meters: 0 }, {}, ['error:beam_absurd', 'warning:beam_gap']],
    ['a missing AIS beam', { beam_meters: null }, {}, []],
    ['no AIS length', { length_meters: null }, {}, ['warning:no_length']],
    ['an AIS draught of 0', { draught_meters: 0 }, {}, ['warning:zero_draught']],
    ['AIS type 20', { ship_type_code: 20 }, {}, ['warning:wing_in_ground']],
    ['no ERI type anywhere', { inland_ship_type: null }, {}, ['warning:no_eri']],
    ['the ERI type on the sheet only', { inland_ship_type: null }, { inland_vessel_type: 8010 as never }, []],
    ['110 m entered against 98 m (10.9 %)', { length_meters: 98 }, {}, ['warning:length_gap']],
    ['110 m entered against 100 m (9.1 %)', { length_meters: 100 }, {}, []],
    ['a beam gap', { beam_meters: 9 }, {}, ['warning:beam_gap']],
    ['no MMSI on the sheet', {}, { mmsi: null as never }, ['warning:no_mmsi']],
    ['everything wrong, in order', { last_static_at: null, beam_meters: 2, length_meters: null, draught_meters: 0, ship_type_code: 20, inland_ship_type: null }, { mmsi: null as never },
      ['error:no_static', 'error:beam_absurd', 'warning:no_length', 'warning:zero_draught', 'warning:wing_in_ground', 'warning:no_eri', 'warning:beam_gap', 'warning:no_mmsi']],
  ])('%s', (_what, ais, b, expected) => expect(keys(ais, b)).toEqual(expected));

  it('computes the gap against the entered value, 100 % when nothing was entered', () => {
    expect(gapPercent(110, 98)).toBeCloseTo(10.909, 3);
    expect(gapPercent(110, 100)).toBeCloseTo(9.091, 3);
    expect(gapPercent(0, 12)).toBe(100);
  });

  it('sums up by errors first, then every issue', () => {
    const error = { level: 'error' as const, key: 'x' };
    const warning = { level: 'warning' as const, key: 'y' };
    expect(aisSummary([error, warning, warning])).toEqual({ level: 'error', key: 'fleet.ais.summary_errors', values: { count: 1 } });
    expect(aisSummary([warning, warning])).toEqual({ level: 'warning', key: 'fleet.ais.summary_warnings', values: { count: 2 } });
    expect(aisSummary([])).toEqual({ key: 'fleet.ais.healthy' });
  });

  it.each<[number | null, string, Record<string, number> | undefined]>([
    [null, 'age_never', undefined],
    [0, 'age_under_hour', undefined],
    [5, 'age_hours', { hours: 5 }],
    [35, 'age_days', { days: 1 }],
    [36, 'age_days', { days: 2 }],
  ])('last static message %j hours ago reads %s', (hours, key, values) => expect(lastStaticAge(hours)).toEqual({ key: `fleet.ais.${key}`, values }));

  it.each<[number, string, number]>([
    [59, 'age_s', 59],
    [60, 'age_min', 1],
    [3599, 'age_min', 59],
    [3600, 'age_h', 1],
    [86399, 'age_h', 23],
    [86400 * 3 + 5, 'age_d', 3],
  ])('a position %i s old reads %s %i', (seconds, key, count) => expect(positionAge(seconds)).toEqual({ key: `fleet.position.${key}`, values: { count } }));
});

describe('engines', () => {
  it.each<[string, { is_propulsion: boolean; power_hp: number | null; power_kw: number | null }[], number, number]>([
    ['500 ch and 300 kW', [{ is_propulsion: true, power_hp: 500, power_kw: null }, { is_propulsion: true, power_hp: null, power_kw: 300 }], 2, 908],
    ['a bow thruster left out', [{ is_propulsion: true, power_hp: 700, power_kw: null }, { is_propulsion: false, power_hp: null, power_kw: 368 }], 1, 700],
    ['hp preferred over kW', [{ is_propulsion: true, power_hp: 240, power_kw: 176 }], 1, 240],
    ['no power known', [{ is_propulsion: true, power_hp: null, power_kw: null }, { is_propulsion: true, power_hp: 0, power_kw: 0 }], 2, 0],
  ])('%s', (_what, engines, count, hp) => expect(installedPower(engines)).toEqual({ count, hp }));

  it.each<[string, number | null, string | null]>([
    ['1500,5', 1500, null],
    ['1 500.5', null, null],
    ['1499,9', 1500, 'fleet.engines.below_last'],
    ['1500', 1500, null],
    ['12', null, null],
    ['abc', 10, 'fleet.engines.hours_invalid'],
    ['', null, 'fleet.engines.hours_invalid'],
    ['-3', null, 'fleet.engines.hours_invalid'],
  ])('reading %j after %j: %j', (text, last, refusal) => expect(readingRefusal(text, last)?.key ?? null).toBe(refusal));

  it('parses hours with a comma and names the last reading in the refusal', () => {
    expect(parseHours('38 240,5')).toBe(38240.5);
    expect(readingRefusal('10', 38240)).toEqual({ key: 'fleet.engines.below_last', values: { value: 38240 } });
  });

  it.each<[string, string, number | undefined]>([
    ['2026-12-18T11:00:00Z', 'today', undefined],
    ['2026-12-19T08:00:00Z', 'today', undefined],
    ['2026-12-17T11:59:00Z', 'days_ago', 1],
    ['2026-12-01T12:00:00Z', 'days_ago', 17],
  ])('a reading of %s reads %s', (at, key, count) => expect(readingAge(at, kNow)).toEqual({ key: `fleet.engines.${key}`, values: count === undefined ? undefined : { count } }));
});

describe('boat form', () => {
  const form = (over: BoatFormValues) => ({ ...formValuesOf(null), name: 'Belle Étoile', ...over });

  it.each<[string, BoatFormValues, Record<string, string>]>([
    ['no name', { name: '  ' }, { name: 'fleet.form.name_required' }],
    ['a short ENI and MMSI', { eni: '0182345', mmsi: '22601234' }, { eni: 'fleet.form.eni_invalid', mmsi: 'fleet.form.mmsi_invalid' }],
    ['a barge with an MMSI left in', { boat_type: 'barge', mmsi: '1' }, {}],
    ['year and heights out of bounds', { construction_year: '1899', height_above_keel_cm: '5001', height_above_keel_raised_cm: '12,5' }, { construction_year: 'fleet.form.year_invalid', height_above_keel_cm: 'fleet.form.height_invalid', height_above_keel_raised_cm: 'fleet.form.height_invalid' }],
    ['a three-letter flag', { flag_country_code: 'FRA' }, { flag_country_code: 'fleet.form.flag_invalid' }],
    ['EuRIS without MMSI', { euris_position_fallback: true }, { euris_position_fallback: 'fleet.form.euris_needs_mmsi' }],
    ['a complete boat', { eni: '01823456', mmsi: '226012340', construction_year: '2008', flag_country_code: 'fr', euris_position_fallback: true }, {}],
  ])('%s', (_what, over, errors) => expect(validateBoatForm(form(over))).toEqual(errors));

  it('sends empties as null, numbers as numbers, the flag upper-cased, the power in its unit, capacity rows with a draught', () => {
    const body = boatPayload(form({
      eni: ' ', length_overall: '110,5', construction_year: '2008', flag_country_code: 'be', engine_power: '1400', power_unit: 'cv',
      capacity: [
        { tirant_eau_m: '0', vrac_t: '10', cereales_t: '', farine_t: '', ferrailles_t: '' },
        { tirant_eau_m: '2,5', vrac_t: '1850', cereales_t: '1700', farine_t: '', ferrailles_t: '900' },
        { tirant_eau_m: '', vrac_t: '3', cereales_t: '', farine_t: '', ferrailles_t: '' },
      ],
    }), { editing: false, analysis: { ai_analysis_id: 'a1', source_document_url: '/files/a1.pdf' } });
    expect(body).toMatchObject({
      name: 'Belle Étoile', eni: null, length_overall: 110.5, construction_year: 2008, flag_country_code: 'BE', engine_power_hp: 1400,
      cargo_capacity_table: [{ tirant_eau_m: 2.5, vrac_t: 1850, cereales_t: 1700, farine_t: null, ferrailles_t: 900 }],
      ai_analysis_id: 'a1', source_document_url: '/files/a1.pdf', boat_type: 'automoteur', height_above_keel_raised_cm: null,
    });
    expect(body).not.toHaveProperty('engine_power_kw');
    expect(body).not.toHaveProperty('status');
  });

  it.each<[string, BoatFormValues, Record<string, unknown>, string[]]>([
    ['kW', { engine_power: '300', power_unit: 'kW' }, { engine_power_kw: 300 }, ['engine_power_hp']],
    ['a barge', { boat_type: 'barge', mmsi: '226012340', engine_power: '300' }, { boat_type: 'barge' }, ['mmsi', 'engine_brand', 'engine_power_kw', 'engine_power_hp', 'fuel_type']],
    ['an empty table and no flag', { flag_country_code: '', capacity: [{ tirant_eau_m: '0', vrac_t: '', cereales_t: '', farine_t: '', ferrailles_t: '' }] }, { flag_country_code: 'FR', cargo_capacity_table: null }, []],
    ['a raised height kept with a retractable wheelhouse', { wheelhouse_retractable: true, height_above_keel_raised_cm: '720' }, { height_above_keel_raised_cm: 720 }, []],
  ])('with %s', (_what, over, expected, absent) => {
    const body = boatPayload(form(over), { editing: false });
    expect(body).toMatchObject(expected);
    for (const field of absent) expect(body).not.toHaveProperty(field);
  });

  it('sends the status when editing and never the analysis then', () => {
    const body = boatPayload(form({ status: 'laid_up' }), { editing: true, analysis: { ai_analysis_id: 'a1', source_document_url: null } });
    expect(body.status).toBe('laid_up');
    expect(body).not.toHaveProperty('ai_analysis_id');
  });

  it('round-trips a boat through the form', () => {
    const values = formValuesOf({ name: 'Oise', engine_power_hp: null, engine_power_kw: 600, cargo_capacity_table: [{ tirant_eau_m: 1.8, vrac_t: 0, cereales_t: null, farine_t: null, ferrailles_t: null }] });
    expect(values).toMatchObject({ power_unit: 'kW', engine_power: '600', capacity: [{ tirant_eau_m: '1.8', vrac_t: '0', cereales_t: '' }] });
    expect(boatPayload(values, { editing: true })).toMatchObject({ engine_power_kw: 600, cargo_capacity_table: [{ tirant_eau_m: 1.8, vrac_t: 0 }] });
  });

  it('takes a data sheet: found values replace fields, power in kW, capacity without scrap', () => {
    const before = form({ name: 'Ancien nom', home_port: 'Rouen', engine_power: '900', power_unit: 'cv' });
    const after = applyPdfExtract(before, {
      name: 'Saint-Louis', eni: '01234567', home_port: null, length_overall_m: 85, engine: { brand: 'MAN', power_kw: 450 },
      cargo_capacity_table: [{ tirant_eau_m: 2, vrac_t: 1100, cereales_t: 1000, ferrailles_t: 700 }],
    });
    expect(after).toMatchObject({ name: 'Saint-Louis', eni: '01234567', home_port: 'Rouen', length_overall: '85', engine_brand: 'MAN', power_unit: 'kW', engine_power: '450' });
    expect(after.capacity).toEqual([{ tirant_eau_m: '2', vrac_t: '1100', cereales_t: '1000', farine_t: '', ferrailles_t: '' }]);
  });
});

describe('capacity table', () => {
  const table: CapacityRow[] = [
    { tirant_eau_m: 3.0, vrac_t: 2700, cereales_t: 2500, farine_t: null, ferrailles_t: 1900 },
    { tirant_eau_m: 2.0, vrac_t: 1500, cereales_t: 1400, farine_t: 1000, ferrailles_t: null },
    { tirant_eau_m: 3.5, vrac_t: 3050, cereales_t: null, farine_t: 2000, ferrailles_t: 2200 },
  ];
  it.each<[number, 'vrac_t' | 'cereales_t' | 'farine_t' | 'ferrailles_t', number | null]>([
    [2.0, 'vrac_t', 1500],
    [2.5, 'vrac_t', 2100],
    [3.25, 'vrac_t', 2875],
    [3.5, 'vrac_t', 3050],
    [1.5, 'vrac_t', null], // below the table
    [3.6, 'vrac_t', null], // above it
    [2.5, 'farine_t', 1333.3333333333333], // between 2.0 and 3.5, the row without flour skipped
    [3.2, 'cereales_t', null], // no grain value above 3.0
    [2.5, 'ferrailles_t', null],
  ])('at %f m, %s is %j', (draught, column, expected) => {
    const value = capacityAt(table, draught, column);
    if (expected === null) expect(value).toBeNull();
    else expect(value).toBeCloseTo(expected, 6);
  });

  it('answers nothing for an empty table', () => {
    expect(capacityAt(null, 2, 'vrac_t')).toBeNull();
    expect(capacityAt([], 2, 'vrac_t')).toBeNull();
  });
});

describe('consumption', () => {
  it.each<[number, number, string, number]>([
    [4, 7.6, 'calibrated', 8],
    [9, 5.2, 'calibrated', 5],
    [3, 12.4, 'calibrating', 12],
    [1, 15, 'calibrating', 15],
    [0, 25, 'uncalibrated', 25],
  ])('%i refills at ±%f %% read %s ±%i', (refills, accuracy, key, pct) => expect(calibrationBadge(refills, accuracy)).toMatchObject({ key: `fleet.consumption.${key}`, values: { pct } }));

  it('sizes markers and axes', () => {
    expect(markerRadius(0)).toBe(2);
    expect(markerRadius(3)).toBe(4);
    expect(markerRadius(1000)).toBe(6);
    expect(chartScale([])).toEqual({ maxSpeed: 9, maxLph: 50 });
    expect(chartScale([{ speed_knots: 11.5, liters_per_hour: 42 }, { speed_knots: 4, liters_per_hour: 130 }])).toEqual({ maxSpeed: 11.5, maxLph: 130 });
  });

  it.each<[number | null, number | null, string | null]>([
    [800, 900, '+12.5'],
    [1000, 970, '-3.0'],
    [500, 500, '+0.0'],
    [0, 300, null],
    [300, null, null],
  ])('estimated %j, actual %j: delta %j', (estimated, actual, delta) => expect(voyageDelta(estimated, actual)).toBe(delta));
});

describe('lists and labels', () => {
  it('shows a bound PC only its boat, except to owners and administrators', () => {
    const boats = [{ id: 'a' }, { id: 'b' }];
    expect(visibleBoats(boats, 'b', false)).toEqual([{ id: 'b' }]);
    expect(visibleBoats(boats, 'b', true)).toEqual(boats);
    expect(visibleBoats(boats, null, false)).toEqual(boats);
  });

  it.each<[string, string]>([
    ['de', 'Motorgüterschiff'],
    ['nl', 'Motorvrachtschip'],
    ['it', 'Automoteur'],
    ['es', 'Automoteur'],
  ])('labels a ship type in %s, else in French', (language, label) => {
    const type = { code: 8010, name_fr: 'Automoteur', name_en: 'Motor freighter', name_nl: 'Motorvrachtschip', name_de: 'Motorgüterschiff' };
    expect(shipTypeLabel(type, language)).toBe(label);
  });

  it('falls back to the code without any name', () => {
    expect(shipTypeLabel({ code: 1900, name_fr: '', name_en: null, name_nl: null, name_de: null }, 'en')).toBe('1900');
  });
});
