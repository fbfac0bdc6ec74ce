import { describe, expect, it } from 'vitest';
import { heartbeatBody, kPendingReloadMs, kSteadyReloadMs, reloadPeriod, sendHeartbeat, stateLine, type HeartbeatBody, type HeartbeatDeps, type RemoteSupportState } from './remote-support';

const state = (files: Partial<RemoteSupportState>): RemoteSupportState => ({ available: true, hostname: 'PC-BORD', choice: null, org: null, status: null, ...files });
const ready = { active: true, id: '123456789', managedBy: 'app', localEnabled: true };

describe('the state line of this PC', () => {
  it.each<[string, Partial<RemoteSupportState>, ReturnType<typeof stateLine>]>([
    ['choice off, whatever else', { choice: { enabled: false }, org: { allowed: false }, status: ready }, { kind: 'off' }],
    ['organisation refused', { org: { allowed: false }, status: ready }, { kind: 'org_refused' }],
    ['no status file yet', { choice: { enabled: true } }, { kind: 'pending' }],
    ['agent still applies an earlier choice', { status: { ...ready, localEnabled: false } }, { kind: 'pending' }],
    ['ready with an id (no choice file means on)', { status: ready }, { kind: 'on', id: '123456789' }],
    ['active without an id', { status: { ...ready, id: '' } }, { kind: 'pending' }],
    ['last error', { status: { ...ready, active: false, lastError: 'RustDesk injoignable' } }, { kind: 'error', error: 'RustDesk injoignable' }],
    ['inactive without error', { status: { ...ready, active: false } }, { kind: 'pending' }],
    ['position box manages: the local choice mismatch does not count', { status: { ...ready, managedBy: 'posbox', localEnabled: false } }, { kind: 'on', id: '123456789' }],
  ])('%s', (_name, files, line) => {
    expect(stateLine(state(files))).toEqual(line);
  });

  it('reads again every 5 s while pending, else every minute', () => {
    expect(reloadPeriod(state({ status: { ...ready, localEnabled: false } }))).toBe(kPendingReloadMs);
    expect(reloadPeriod(state({ status: ready }))).toBe(kSteadyReloadMs);
    expect(reloadPeriod(state({ available: false }))).toBe(kSteadyReloadMs);
    expect(reloadPeriod(state({ status: { managedBy: 'posbox' } }))).toBe(kSteadyReloadMs);
  });
});

describe('the desktop heartbeat', () => {
  it.each<[string, Record<string, unknown> | null, Partial<HeartbeatBody>]>([
    ['no status file', null, { remote_support_active: false, managed_by: 'app' }],
    ['five-digit id is not sent', { id: '12345', active: true }, { remote_support_active: true, managed_by: 'app' }],
    ['nine-digit id is sent', { id: '123456789', active: true, managedBy: 'posbox' }, { rustdesk_id: '123456789', remote_support_active: true, managed_by: 'posbox' }],
    ['thirteen digits are not sent', { id: '1234567890123', active: 'yes' }, { remote_support_active: false, managed_by: 'app' }],
    ['an id with spaces is not sent', { id: '123 456 789', active: true }, { remote_support_active: true, managed_by: 'app' }],
  ])('body with %s', (_name, status, expected) => {
    const body = heartbeatBody({ ...state({ status }), hostname: 'PC-BORD' }, '2.2.90', 'boat-1');
    expect(body).toEqual({ hostname: 'PC-BORD', app_version: '2.2.90', attached_boat_id: 'boat-1', remote_support_local: true, ...expected });
    if (!('rustdesk_id' in expected)) expect('rustdesk_id' in body).toBe(false);
  });

  function deps(current: RemoteSupportState, answer: Record<string, unknown> | undefined) {
    const posted: HeartbeatBody[] = [];
    const orgWrites: [boolean, string][] = [];
    const d: HeartbeatDeps = {
      readState: async () => current,
      appVersion: async () => '2.2.90',
      post: async (body) => {
        posted.push(body);
        return answer;
      },
      setOrg: async (allowed, at) => void orgWrites.push([allowed, at]),
      now: () => new Date('2026-05-01T08:00:00Z'),
    };
    return { d, posted, orgWrites };
  }

  it.each<[string, Record<string, unknown> | null, Record<string, unknown> | undefined, [boolean, string][]]>([
    ['an answer without the flag writes allowed true over false', { allowed: false }, {}, [[true, '2026-05-01T08:00:00.000Z']]],
    ['no org file and an answer without the flag writes true', null, undefined, [[true, '2026-05-01T08:00:00.000Z']]],
    ['a withdrawn consent reaches the PC', { allowed: true }, { remote_support_allowed: false }, [[false, '2026-05-01T08:00:00.000Z']]],
    ['an unchanged answer writes nothing', { allowed: false }, { remote_support_allowed: false }, []],
  ])('%s', async (_name, org, answer, writes) => {
    const { d, posted, orgWrites } = deps(state({ org, choice: { enabled: false } }), answer);
    await expect(sendHeartbeat(null, d)).resolves.toBe(true);
    expect(posted).toHaveLength(1);
    expect(posted[0].remote_support_local).toBe(false);
    expect(orgWrites).toEqual(writes);
  });

  it.each([
    ['the support folder is missing', state({ available: false })],
    ['the PC has no name', state({ hostname: null })],
  ])('sends nothing when %s', async (_name, current) => {
    const { d, posted, orgWrites } = deps(current, {});
    await expect(sendHeartbeat('b', d)).resolves.toBe(false);
    expect(posted).toEqual([]);
    expect(orgWrites).toEqual([]);
  });
});
