// The AIS transponder check: what the transponder says against what was entered, and its ages.
import { isKnownNumber } from '../core/format/numbers';
import type { Message } from '../core/i18n/message';
import { isEmptyValue } from './enrichment-rows';
import type { AisStatic, Boat } from './fleet-types';

export interface AisIssue extends Message {
  level: 'error' | 'warning';
}

/** Whole hours since the last static message; null when none ever came. */
export function hoursSince(iso: string | null | undefined, now: number): number | null {
  if (!iso) return null;
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return null;
  return Math.floor((now - at) / 3_600_000);
}

/** Gap in % between the entered and the AIS value: 100 when nothing was entered (0). */
export function gapPercent(entered: number, ais: number): number {
  if (entered === 0) return 100;
  return (Math.abs(ais - entered) / entered) * 100;
}

export function aisIssues(boat: Pick<Boat, 'length_overall' | 'beam_overall' | 'inland_vessel_type' | 'mmsi'>, ais: AisStatic, now: number): AisIssue[] {
  const issues: AisIssue[] = [];
  const hours = hoursSince(ais.last_static_at, now);
  if (hours === null) issues.push({ level: 'error', key: 'fleet.ais.no_static' });
  else if (hours > 24) issues.push({ level: 'warning', key: 'fleet.ais.stale', values: { hours } });
  if (isKnownNumber(ais.beam_meters) && ais.beam_meters < 3) issues.push({ level: 'error', key: 'fleet.ais.beam_absurd', values: { beam: ais.beam_meters } });
  if (!isKnownNumber(ais.length_meters)) issues.push({ level: 'warning', key: 'fleet.ais.no_length' });
  if (ais.draught_meters === 0) issues.push({ level: 'warning', key: 'fleet.ais.zero_draught' });
  if (ais.ship_type_code === 20) issues.push({ level: 'warning', key: 'fleet.ais.wing_in_ground' });
  if (isEmptyValue(ais.inland_ship_type) && isEmptyValue(boat.inland_vessel_type)) issues.push({ level: 'warning', key: 'fleet.ais.no_eri' });
  const compare = (entered: number | null, aisValue: number | null, key: string) => {
    if (isKnownNumber(entered) && isKnownNumber(aisValue) && gapPercent(entered, aisValue) > 10)
      issues.push({ level: 'warning', key, values: { manual: entered, ais: aisValue } });
  };
  compare(boat.length_overall, ais.length_meters, 'fleet.ais.length_gap');
  compare(boat.beam_overall, ais.beam_meters, 'fleet.ais.beam_gap');
  if (isEmptyValue(boat.mmsi)) issues.push({ level: 'warning', key: 'fleet.ais.no_mmsi' });
  return issues;
}

/** The headline: errors counted when any, else every issue, else healthy. */
export function aisSummary(issues: readonly AisIssue[]): AisIssue | Message {
  const errors = issues.filter((i) => i.level === 'error').length;
  if (errors > 0) return { level: 'error', key: 'fleet.ais.summary_errors', values: { count: errors } };
  if (issues.length > 0) return { level: 'warning', key: 'fleet.ais.summary_warnings', values: { count: issues.length } };
  return { key: 'fleet.ais.healthy' };
}

/** "jamais", "< 1 h", "N h", "N j" (days = hours / 24 rounded). */
export function lastStaticAge(hours: number | null): Message {
  if (hours === null) return { key: 'fleet.ais.age_never' };
  if (hours < 1) return { key: 'fleet.ais.age_under_hour' };
  if (hours < 24) return { key: 'fleet.ais.age_hours', values: { hours } };
  return { key: 'fleet.ais.age_days', values: { days: Math.round(hours / 24) } };
}

/** A position's age in whole seconds, minutes, hours or days. */
export function positionAge(seconds: number): Message {
  if (seconds < 60) return { key: 'fleet.position.age_s', values: { count: Math.floor(seconds) } };
  if (seconds < 3600) return { key: 'fleet.position.age_min', values: { count: Math.floor(seconds / 60) } };
  if (seconds < 86400) return { key: 'fleet.position.age_h', values: { count: Math.floor(seconds / 3600) } };
  return { key: 'fleet.position.age_d', values: { count: Math.floor(seconds / 86400) } };
}
