import { describe, expect, it } from 'vitest';
import { boatFromDraft, canSearch, cleanEni, cleanMmsi, kPollStart, nextPollState, type PollState } from './register-lookup';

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
