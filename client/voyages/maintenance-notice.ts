// The maintenance items due that an end of voyage shows.
import type { Message } from '../core/i18n/message';
import type { MaintenanceDue } from './voyage-types';

export interface MaintenanceNotice {
  overdue: boolean;
  items: MaintenanceDue[];
}

/** The items to tell after an end, overdue first; null when none. */
export function maintenanceNotice(due: readonly MaintenanceDue[] | null | undefined): MaintenanceNotice | null {
  const items = (due ?? []).filter((m) => m.notify && (m.status === 'upcoming' || m.status === 'overdue'));
  if (items.length === 0) return null;
  const sorted = [...items.filter((m) => m.status === 'overdue'), ...items.filter((m) => m.status !== 'overdue')];
  return { overdue: sorted[0].status === 'overdue', items: sorted };
}

/** The parts of one item's line, as text keys. */
export function maintenanceParts(item: MaintenanceDue): Message[] {
  const parts: Message[] = [];
  if (item.hours_remaining !== null && item.hours_remaining !== undefined) {
    const hours = Math.round(Math.abs(item.hours_remaining));
    parts.push({ key: item.hours_remaining <= 0 ? 'voyages.maintenance.hours_over' : 'voyages.maintenance.hours_left', values: { hours } });
    if (item.next_due_hours !== null && item.next_due_hours !== undefined) {
      parts.push({ key: 'voyages.maintenance.due_hours', values: { hours: Math.round(item.next_due_hours * 10) / 10 } });
    }
  }
  if (item.days_remaining !== null && item.days_remaining !== undefined && item.next_due_date) {
    parts.push(item.days_remaining <= 0
      ? { key: 'voyages.maintenance.date_over', values: { date: item.next_due_date } }
      : { key: 'voyages.maintenance.date_left', values: { date: item.next_due_date, days: item.days_remaining } });
  }
  return parts;
}
