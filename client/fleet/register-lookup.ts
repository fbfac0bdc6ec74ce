// The register look-up: its code inputs, the polling of a search under way and the boat made
// from what it found.
import { textOrNull } from '../core/format/text';

/** Digits only, at most `max` of them. */
export function digitsOnly(text: string, max: number): string {
  return text.replace(/\D+/g, '').slice(0, max);
}

export const cleanMmsi = (text: string) => digitsOnly(text, 9);
export const cleanEni = (text: string) => digitsOnly(text, 8);

/** A search needs a whole MMSI (9 digits) or a whole ENI (8 digits). */
export function canSearch(mmsi: string, eni: string): boolean {
  return /^\d{9}$/.test(mmsi) || /^\d{8}$/.test(eni);
}

/** The body of POST /api/boats/lookup/start: the codes that are given. */
export function lookupStartBody(mmsi: string, eni: string, boatId?: string): Record<string, string> {
  const body: Record<string, string> = {};
  if (mmsi) body.mmsi = mmsi;
  if (eni) body.eni = eni;
  if (boatId) body.boat_id = boatId;
  return body;
}

export const kPollEveryMs = 500;
export const kMaxPollFailures = 5;

export interface PollState {
  failures: number;
  lastError: string | null;
  stopped: boolean;
}

export const kPollStart: PollState = { failures: 0, lastError: null, stopped: false };

/** The poller's state after one poll: a success resets the failures, the fifth failure in a row stops. */
export function nextPollState(state: PollState, outcome: { ok: true; done: boolean; error?: string | null } | { ok: false; error: string }): PollState {
  if (!outcome.ok) {
    const failures = state.failures + 1;
    return { failures, lastError: outcome.error, stopped: failures >= kMaxPollFailures };
  }
  return { failures: 0, lastError: outcome.error ?? null, stopped: outcome.done || !!outcome.error };
}

const kDraftFields = [
  'eni', 'mmsi', 'call_sign', 'construction_year', 'length_overall', 'beam_overall', 'draft_max', 'deadweight_tonnage',
  'home_port', 'licensee_name', 'licensee_attribution_date',
] as const;

export function boatFromDraft(draft: Record<string, unknown>): Record<string, unknown> {
  const body: Record<string, unknown> = {
    name: textOrNull(draft.name) ?? '(à compléter)',
    boat_type: textOrNull(draft.boat_type) ?? 'automoteur',
    flag_country_code: textOrNull(draft.flag_country_code)?.toUpperCase() ?? 'FR',
  };
  for (const field of kDraftFields) body[field] = draft[field] ?? null;
  return body;
}
