import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { kSessionKey } from '../core/api/query-cache';
import { createBaseResolver, setBaseResolver } from '../core/api/api-base';
import { session } from '../core/session/session';
import { json, startLoopbackServer } from '../test-support/loopback-server';
import { LogbookDayCard } from './logbook-day-card';
import type { LogbookCrewMember, LogbookDay } from './logbook-types';

const line = (id: string, extra: Partial<LogbookCrewMember> = {}): LogbookCrewMember => ({
  id, user_id: `u-${id}`, crew_name: `Membre ${id}`, crew_function: 'matelot', work_minutes: 600, rest_minutes: 840, ...extra,
});

const day = (extra: Partial<LogbookDay>): LogbookDay => ({
  id: 'd1', entry_date: '2026-03-14', operating_mode: 'A1', navigation_minutes: 480, cargo_minutes: 0, is_signed: false, is_in_progress: false,
  violations: [], crew: [line('a')], ...extra,
});

const buttons = () => screen.queryAllByRole('button').map((b) => b.textContent);

describe('the actions of a logbook day', () => {
  beforeAll(async () => {
    const server = await startLoopbackServer();
    server.handle((_request, response) => json(response, 503, { error: { code: 'DOWN', message: 'indisponible' } }));
    setBaseResolver(createBaseResolver({ candidates: [server.origin] }));
    const permissions = ['view', 'create', 'update', 'delete', 'sign'].map((verb) => `logbook_regulatory:${verb}`);
    localStorage.setItem(kSessionKey, JSON.stringify({ user: { id: 'u1', organizationId: 'o1', firstName: 'A', lastName: 'B', role: 'org_owner' }, permissions }));
    await session.hydrate();
  });
  afterEach(cleanup);

  it.each<[string, Partial<LogbookDay>, string[]]>([
    ['an open day', {}, ['Recalculer', 'Signer la journée', 'Modifier les heures', 'Retirer', 'Ajouter un membre']],
    ['a day still in progress', { is_in_progress: true }, ['Recalculer', 'Modifier les heures', 'Retirer', 'Ajouter un membre']],
    ['a signed day', { is_signed: true }, []],
    ['a member whose session is open', { crew: [line('a', { is_live: true, rest_minutes: null })] }, ['Recalculer', 'Signer la journée', 'Ajouter un membre']],
  ])('%s offers %j to a holder of every permission', (_name, extra, offered) => {
    render(<LogbookDayCard boatId="b1" day={day(extra)} modes={[{ code: 'A1', label: 'A1', description: '' }]} orgCrew={[]} />);
    expect(buttons()).toEqual(offered);
    expect((screen.getByRole('combobox') as HTMLSelectElement).disabled).toBe(!!extra.is_signed);
  });

  it('shows a live member as running and writes the totals and rest ranges', () => {
    const crew = [line('a', { is_live: true, rest_minutes: null }), line('b', { rest_periods: [{ from_min: 0, to_min: 360 }, { from_min: 1320, to_min: 1440 }], work_minutes: 960, rest_minutes: 480 })];
    render(<LogbookDayCard boatId="b1" day={day({ crew, is_signed: true })} modes={[]} orgCrew={[]} />);
    expect(screen.getByText('En cours')).toBeTruthy();
    expect(screen.getAllByTestId('crew-totals').map((e) => e.textContent)).toEqual(['T 10h00 · R —', 'T 16h00 · R 8h00']);
    expect(screen.getByText(/Repos : 0h00 → 6h00\s+·\s+22h00 → 24h00/)).toBeTruthy();
  });
});
