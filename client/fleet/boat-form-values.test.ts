import { describe, expect, it } from 'vitest';
import { applyPdfExtract, type BoatFormValues, boatPayload, formValuesOf, validateBoatForm } from './boat-form-values';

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
