// One journal entry as the list shows it: its title (type, lock or mooring reason, badges) and
// its details line. Texts are returned as keys with their values.
import type { VoyageEvent } from '../voyages';
import { kCompleteLoadingMarker, kLockEvents, kPartialUnloadingMarker } from './event-body';
import { decimal } from './screen-values';
import { mooringReasonKey, type TextRef } from './state-label';

export type LinePart = string | TextRef;

export interface JournalTitle {
  typeKey: string;
  suffix: LinePart | null;
  badges: ('complete' | 'partial')[];
}

export const eventTypeKey = (type: string) => `journal.event_type.${type}`;
const kLockSeparator = ' — ';
const kNoteSeparator = ' · ';

const hasMarker = (e: VoyageEvent, marker: string) => (e.description ?? '').startsWith(marker);

/** The lock named by the event: its reference name, else the head of the description. */
export function eventLockName(e: VoyageEvent): string | null {
  if (!kLockEvents.has(e.event_type)) return null;
  if (e.lock_name) return e.lock_name;
  const description = (e.description ?? '').trim();
  if (!description) return null;
  const at = description.indexOf(kLockSeparator);
  return at < 0 ? description : description.slice(0, at);
}

export function journalTitle(e: VoyageEvent): JournalTitle {
  const lock = eventLockName(e);
  const suffix = lock ?? (e.event_type === 'mooring' && e.mooring_reason ? { key: mooringReasonKey(e.mooring_reason) } : null);
  const badges: JournalTitle['badges'] = [];
  if (e.event_type === 'loading_end' && hasMarker(e, kCompleteLoadingMarker)) badges.push('complete');
  if (e.event_type === 'unloading_end' && hasMarker(e, kPartialUnloadingMarker)) badges.push('partial');
  return { typeKey: eventTypeKey(e.event_type), suffix, badges };
}

/** The description without its marker and without the lock name the title already shows. */
export function plainDescription(e: VoyageEvent): string {
  let text = (e.description ?? '').trim();
  for (const marker of [kCompleteLoadingMarker, kPartialUnloadingMarker]) {
    if (text.startsWith(marker)) {
      text = text.slice(marker.length).trim();
      if (text.startsWith(kNoteSeparator.trim())) text = text.slice(1).trim();
    }
  }
  if (kLockEvents.has(e.event_type) && !e.lock_name && text) {
    const at = text.indexOf(kLockSeparator);
    text = at < 0 ? '' : text.slice(at + kLockSeparator.length).trim();
  }
  return text;
}

const oneDecimal = (n: number) => n.toFixed(1);
const hasValue = (v: unknown) => v !== null && v !== undefined && v !== '';

function readingParts(e: VoyageEvent): LinePart[] {
  if (e.event_type === 'voyage_start' || e.event_type === 'voyage_end') return [];
  const readings = (e.engine_readings ?? []).filter((r) => hasValue(r.hours));
  if (readings.length > 1) {
    return readings.map((r) => ({ key: 'journal.line.engine_named', values: { name: r.label ?? '', hours: oneDecimal(decimal(r.hours)) } }));
  }
  const main = hasValue(e.engine_hours) ? e.engine_hours : readings[0]?.hours;
  return hasValue(main) ? [{ key: 'journal.line.engine', values: { hours: oneDecimal(decimal(main)) } }] : [];
}

const partyKey = (party: string) => `journal.party.${party}`;

/** The details after the time and day: each value the entry carries, in a fixed order. */
export function journalDetails(e: VoyageEvent): LinePart[] {
  const parts: LinePart[] = [];
  if (e.created_by_name) parts.push(e.created_by_name);
  if (hasValue(e.fuel_liters)) parts.push({ key: 'journal.line.litres', values: { value: String(e.fuel_liters) } });
  if (hasValue(e.cargo_weight_tons)) parts.push({ key: 'journal.line.tons', values: { value: String(e.cargo_weight_tons) } });
  if (e.container_count) parts.push({ key: 'journal.line.boxes', values: { count: e.container_count } });
  if (e.container_count_dangerous) {
    parts.push({ key: 'journal.line.dangerous', values: { count: e.container_count_dangerous, cones: e.hazard_cones ?? 0 } });
  }
  if (e.barge_name) parts.push(e.barge_name);
  if (hasValue(e.wait_minutes)) parts.push({ key: 'journal.line.wait', values: { minutes: e.wait_minutes ?? 0 } });
  const readings = readingParts(e);
  parts.push(...readings);
  if (hasValue(e.fuel_tank_level_liters)) parts.push({ key: 'journal.line.tank', values: { value: String(e.fuel_tank_level_liters) } });
  if (e.event_type === 'mooring' && !readings.length && !hasValue(e.fuel_tank_level_liters)) parts.push({ key: 'journal.line.no_readings' });
  if (e.mooring_location) parts.push(e.mooring_location);
  if (e.incident_type) parts.push(e.incident_type);
  if (e.incident_party) parts.push({ key: partyKey(e.incident_party) });
  const description = plainDescription(e);
  if (description) parts.push(description);
  return parts;
}
