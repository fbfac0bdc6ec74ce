import { describe, expect, it } from 'vitest';
import { maintenanceNotice } from './maintenance-notice';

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
