// The rows an opened journal entry shows, each a label key and its value.
import type { VoyageEvent } from '../voyages';
import { eventLockName, plainDescription } from './journal-line';
import { mooringReasonKey, type TextRef } from './state-label';

export interface DetailRow {
  label: TextRef;
  value: string | TextRef;
}

const present = (v: unknown) => v !== null && v !== undefined && v !== '';

export function eventDetailRows(e: VoyageEvent, formatDate: (iso: string) => string): DetailRow[] {
  const rows: DetailRow[] = [];
  const add = (label: string, value: string | TextRef | null | undefined, values?: Record<string, string | number>) => {
    if (value === null || value === undefined || value === '') return;
    rows.push({ label: { key: `journal.detail.${label}`, values }, value });
  };
  if (e.event_at) add('at', formatDate(e.event_at));
  add('author', e.created_by_name);
  add('lock', eventLockName(e));
  if (e.mooring_reason) add('reason', { key: mooringReasonKey(e.mooring_reason) });
  add('place', e.mooring_location);
  add('berth', e.berth_name);
  const readings = (e.engine_readings ?? []).filter((r) => present(r.hours));
  if (readings.length > 1) for (const r of readings) add('engine_named', String(r.hours), { name: r.label ?? '' });
  else if (present(e.engine_hours ?? readings[0]?.hours)) add('engine', String(e.engine_hours ?? readings[0]?.hours));
  if (present(e.fuel_tank_level_liters)) add('tank', `${e.fuel_tank_level_liters} L`);
  add('incident_type', e.incident_type);
  if (e.incident_party) add('party', { key: `journal.party.${e.incident_party}` });
  if (present(e.fuel_liters)) add('fuel', { key: 'journal.line.litres', values: { value: String(e.fuel_liters) } });
  if (present(e.cargo_weight_tons)) add('tonnage', { key: 'journal.line.tons', values: { value: String(e.cargo_weight_tons) } });
  if (present(e.container_count)) add('boxes', String(e.container_count));
  if (present(e.container_count_dangerous)) add('dangerous', String(e.container_count_dangerous));
  if (present(e.container_count_dangerous) || present(e.hazard_cones)) {
    add('cones', e.hazard_cones ? String(e.hazard_cones) : { key: 'journal.capture.cones_none' });
  }
  if (present(e.wait_minutes)) add('wait', { key: 'journal.line.wait', values: { minutes: e.wait_minutes ?? 0 } });
  if (typeof e.latitude === 'number' && typeof e.longitude === 'number') add('position', `${e.latitude.toFixed(5)}, ${e.longitude.toFixed(5)}`);
  add('description', plainDescription(e));
  return rows;
}
