import { describe, expect, it } from 'vitest';
import { suggestPointage, type TimedEvent } from './pointage-suggestion';

const at = (time: string) => `2026-03-14T${time}:00.000Z`;
const ev = (event_type: string, time: string): TimedEvent => ({ event_type, event_at: at(time) });

describe('the crew day suggestion of the voyage screen', () => {
  it.each<[string, TimedEvent[], string | null, string, { kind: string; at: string } | null]>([
    ['start 06:10 then a lock at 07:00, no session at 08:00', [ev('lock_in', '07:00'), ev('voyage_start', '06:10')], null, '08:00', { kind: 'open', at: at('06:10') }],
    ['moving again after a mooring: the mooring end', [ev('mooring', '05:00'), ev('note', '05:30'), ev('mooring_end', '06:00')], null, '08:00', { kind: 'open', at: at('06:00') }],
    ['the first event of the window when no start is in it', [ev('voyage_start', '00:10'), ev('note', '13:00'), ev('lock_in', '14:00')], null, '15:00', { kind: 'open', at: at('13:00') }],
    ['moored: nothing to open', [ev('voyage_start', '06:10'), ev('mooring', '07:00')], null, '08:00', null],
    ['last event older than 12 h', [ev('voyage_start', '01:00')], null, '14:00', null],
    ['moored at 18:00 with the session open since 06:00', [ev('voyage_start', '06:00'), ev('mooring', '18:00')], at('06:00'), '19:00', { kind: 'close', at: at('18:00') }],
    ['loading after the mooring', [ev('voyage_start', '06:00'), ev('mooring', '18:00'), ev('loading_start', '18:30')], at('06:00'), '19:00', null],
    ['loading ended', [ev('mooring', '18:00'), ev('loading_start', '18:30'), ev('loading_end', '19:30')], at('06:00'), '20:00', { kind: 'close', at: at('18:00') }],
    ['the voyage end clears the unloading', [ev('unloading_start', '10:00'), ev('voyage_end', '12:00')], at('06:00'), '13:00', { kind: 'close', at: at('12:00') }],
    ['stopped before the session started', [ev('arrival', '05:00')], at('06:00'), '07:00', null],
    ['still moving', [ev('voyage_start', '06:00'), ev('lock_in', '09:00')], at('06:00'), '10:00', null],
  ])('%s', (_name, events, session, now, expected) => {
    const suggestion = suggestPointage(events, session, new Date(at(now)));
    expect(suggestion && { kind: suggestion.kind, at: suggestion.at }).toEqual(expected);
  });

  it('names an opening by its day and a closing by its instant', () => {
    expect(suggestPointage([ev('voyage_start', '06:10')], null, new Date(at('08:00')))?.id).toBe('open:2026-03-14');
    expect(suggestPointage([ev('mooring', '18:00')], at('06:00'), new Date(at('19:00')))?.id).toBe(`close:${at('18:00')}`);
  });
});
