// A planned lock's opening hours as one line.


export interface LockHoursInput {
  is_24h?: boolean;
  closed?: boolean;
  open_from?: string | null;
  open_to?: string | null;
  windows?: { start: string; end: string; status?: string | null }[];
}

export interface LockHoursLine {
  /** A text key ("open 24 h", "closed today"), or the opening span in `text`. */
  key: string | null;
  text: string;
  closed: boolean;
  commercial: boolean;
  tip: string;
}

export function lockHoursLine(hours: LockHoursInput | null | undefined): LockHoursLine | null {
  if (!hours) return null;
  const windows = hours.windows ?? [];
  const commercial = windows.some((w) => (w.status ?? '').toLowerCase().includes('commercial'));
  const tip = windows.map((w) => `${w.start}–${w.end}${w.status ? ` · ${w.status}` : ''}`).join('\n');
  if (hours.is_24h) return { key: 'voyages.route.open_24h', text: '', closed: false, commercial, tip };
  if (hours.closed) return { key: 'voyages.route.closed_today', text: '', closed: true, commercial, tip };
  if (hours.open_from && hours.open_to) return { key: null, text: `${hours.open_from}–${hours.open_to}`, closed: false, commercial, tip };
  return null;
}
