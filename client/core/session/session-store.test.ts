import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, startLoopbackServer, type LoopbackServer, type SeenRequest } from '../../test-support/loopback-server';
import { createBaseResolver, setBaseResolver } from '../api/api-base';
import { ApiError, isTransientApiError } from '../api/api-error';
import { apiFetch, setTokenAccessors } from '../api/api-fetch';
import i18n from '../i18n/i18n';
import { createFlusher } from '../offline/flush';
import { createQueueStore } from '../offline/queue';
import { createSyncStatus } from '../offline/sync-status';
import { kSessionKey } from '../api/query-cache';
import type { ServerResponse } from 'node:http';
import { createSessionStore, kLastEmailKey, type SessionStore } from './session-store';
import { tokenAccessorsOf, watchTokenRenewal } from './session-triggers';
import { createTokenVault, kAccessTokenEntry, kRefreshTokenEntry, type ProtectedStore } from './token-vault';

/** A JWT-shaped token whose payload holds `exp` (seconds) and a tag. */
export function fakeJwt(expSeconds: number | null, tag = 't'): string {
  const payload = btoa(JSON.stringify(expSeconds === null ? { tag } : { exp: expSeconds, tag }))
    .replace(/\+/g, '-')
    .replace(/\//g, '_')
    .replace(/=+$/, '');
  return `eyJhbGciOiJIUzI1NiJ9.${payload}.sig`;
}

const me = {
  user: { id: 'u1', email: 'helene@example.test', firstName: 'Hélène', lastName: 'Marchand', civility: 'Mme', role: 'org_owner' },
  organization: { id: 'org-1', type: 'armateur', name: 'Transports' },
  roles: [{ name: 'Propriétaire' }],
  permissions: ['voyage:view', 'boat:view'],
};

function memoryProtectedStore(): ProtectedStore & { entries: Map<string, string> } {
  const entries = new Map<string, string>();
  return {
    entries,
    get: async (key) => entries.get(key) ?? null,
    set: async (key, value) => void entries.set(key, value),
    delete: async (key) => void entries.delete(key),
  };
}

describe('session store over HTTP', () => {
  let server: LoopbackServer;
  let store: SessionStore;
  let keyring: ReturnType<typeof memoryProtectedStore>;
  let cacheCleared: number;
  const count = (path: string) => server.requests.filter((r) => r.path === path).length;

  beforeAll(async () => {
    server = await startLoopbackServer();
  });
  afterAll(() => server.close());

  /** Renewal retries the store planned: the wait, and the retry itself (run by the test). */
  let retries: { ms: number; run(): void; cancelled: boolean }[];

  function makeStore(options: { hydrateTimeoutMs?: number } = {}): SessionStore {
    cacheCleared = 0;
    retries = [];
    const created = createSessionStore({
      fetch: apiFetch,
      vault: createTokenVault(keyring),
      clearCache: () => void (cacheCleared += 1),
      schedule: (run, ms) => {
        const planned = { ms, run, cancelled: false };
        retries.push(planned);
        return () => void (planned.cancelled = true);
      },
      random: () => 0.999_999,
      ...options,
    });
    setTokenAccessors(tokenAccessorsOf(created));
    return created;
  }

  beforeEach(() => {
    server.requests.length = 0;
    keyring = memoryProtectedStore();
    setBaseResolver(createBaseResolver({ candidates: [server.origin] }));
    store = makeStore();
  });
  afterEach(() => setTokenAccessors(null));

  /** A service: password "right-password" signs in (second factor for "2fa@…"), tokens by tag. */
  function service(extra?: (request: SeenRequest, response: ServerResponse) => boolean) {
    server.handle((request, response) => {
      if (extra?.(request, response)) return;
      const body = request.body ? JSON.parse(request.body) : {};
      if (request.path === '/api/auth/login') {
        if (body.password !== 'right-password') return json(response, 401, { error: { code: 'INVALID_CREDENTIALS', message: 'Adresse e-mail ou mot de passe incorrect.' } });
        if (body.email.startsWith('2fa')) return json(response, 200, { requires2fa: true, tempToken: 'temp-1' });
        return json(response, 200, { accessToken: fakeJwt(null, 'a1'), refreshToken: 'r1', user: me.user });
      }
      if (request.path === '/api/auth/2fa/verify') {
        if (body.tempToken !== 'temp-1' || body.code !== '123456') return json(response, 401, { error: { code: 'INVALID_2FA_CODE', message: 'Code de vérification invalide.' } });
        return json(response, 200, { accessToken: fakeJwt(null, 'a2'), refreshToken: 'r2', user: me.user });
      }
      if (request.path === '/api/me') return json(response, 200, me);
      if (request.path === '/api/auth/logout') return json(response, 204);
      return json(response, 404, { error: { code: 'NOT_FOUND', message: 'absent' } });
    });
  }

  it('signs in, keeps tokens only in the protected store, persists the session and the address', async () => {
    service();
    expect(await store.login('helene@example.test', 'right-password')).toEqual({ requires2fa: false });
    const state = store.getState();
    expect(state.accessToken).toBe(fakeJwt(null, 'a1'));
    expect(state.user).toEqual({ ...me.user, organizationId: 'org-1' });
    expect([...state.permissions]).toEqual(['voyage:view', 'boat:view']);
    expect(state.roles).toEqual([{ name: 'Propriétaire' }]);
    expect(store.can('boat:view')).toBe(true);
    expect(store.can('invoice:view')).toBe(false);
    expect(state.loading).toBe(false);
    expect(cacheCleared).toBe(1);
    expect(localStorage.getItem(kLastEmailKey)).toBe('helene@example.test');
    expect(JSON.parse(localStorage.getItem(kSessionKey)!)).toEqual({
      user: { ...me.user, organizationId: 'org-1' },
      organization: me.organization,
      roles: me.roles,
      permissions: me.permissions,
    });
    await vi.waitFor(() => expect(keyring.entries.get(kAccessTokenEntry)).toBe(fakeJwt(null, 'a1')));
    expect(keyring.entries.get(kRefreshTokenEntry)).toBe('r1');
    const everything = Object.values({ ...localStorage }).join('\n');
    expect(everything).not.toContain('r1');
    expect(everything).not.toContain(fakeJwt(null, 'a1'));
    expect(server.requests.find((r) => r.path === '/api/me')?.headers.authorization).toBe(`Bearer ${fakeJwt(null, 'a1')}`);
  });

  it('asks for the second factor, then signs in with the code', async () => {
    service();
    expect(await store.login('2fa@example.test', 'right-password')).toEqual({ requires2fa: true, tempToken: 'temp-1' });
    expect(store.getState().user).toBeNull();
    expect(store.getState().loading).toBe(false);
    await expect(store.verify2fa('temp-1', '000000')).rejects.toThrow('Code de vérification invalide.');
    expect(store.getState().error).toBe('Code de vérification invalide.');
    await store.verify2fa('temp-1', '123456');
    expect(store.getState().user?.id).toBe('u1');
    expect(store.getState().error).toBeNull();
    expect(localStorage.getItem(kLastEmailKey)).toBeNull();
  });

  it.each([
    ['a refusal shows the service message', 'wrong', 'Adresse e-mail ou mot de passe incorrect.'],
    ['an unreachable service shows the generic text', 'unreachable', 'Erreur de connexion'],
  ])('%s', async (_name, password, message) => {
    service();
    if (password === 'unreachable') setBaseResolver(createBaseResolver({ candidates: ['http://127.0.0.1:9'] }));
    await expect(store.login('helene@example.test', password)).rejects.toThrow();
    expect(store.getState().error).toBe(message);
    expect(store.getState().loading).toBe(false);
  });

  it('renews once for two calls refused with 401 at the same moment, then repeats both', async () => {
    const fresh = fakeJwt(null, 'fresh');
    service((request, response) => {
      if (request.path === '/api/auth/refresh') {
        setTimeout(() => json(response, 200, { accessToken: fresh }), 50);
        return true;
      }
      if (request.path.startsWith('/api/data')) {
        if (request.headers.authorization !== `Bearer ${fresh}`) json(response, 401, { error: { code: 'TOKEN_EXPIRED', message: 'expiré' } });
        else json(response, 200, { path: request.path });
        return true;
      }
      return false;
    });
    await store.login('helene@example.test', 'right-password');
    const [a, b] = await Promise.all([apiFetch('/api/data/a'), apiFetch('/api/data/b')]);
    expect([a, b]).toEqual([{ path: '/api/data/a' }, { path: '/api/data/b' }]);
    expect(count('/api/auth/refresh')).toBe(1);
    expect(server.requests.find((r) => r.path === '/api/auth/refresh')?.headers['x-refresh-token']).toBe('r1');
    expect(store.getState().accessToken).toBe(fresh);
  });

  it.each([
    [401, 'session_expired'],
    [403, 'session_revoked'],
  ])('a renewal refused with %i ends the session as %s', async (status, reason) => {
    service((request, response) => {
      if (request.path !== '/api/auth/refresh') return false;
      json(response, status, { error: { code: 'X', message: 'non' } });
      return true;
    });
    await store.login('helene@example.test', 'right-password');
    const cleared = cacheCleared;
    expect(await store.refresh()).toBeNull();
    expect(store.getState()).toMatchObject({ user: null, accessToken: null, sessionEndedReason: reason });
    expect(localStorage.getItem(kSessionKey)).toBeNull();
    expect(keyring.entries.size).toBe(0);
    expect(cacheCleared).toBe(cleared + 1);
    store.clearSessionEndedReason();
    expect(store.getState().sessionEndedReason).toBeNull();
  });

  it('keeps the session when the renewal fails for another reason', async () => {
    service((request, response) => {
      if (request.path !== '/api/auth/refresh') return false;
      json(response, 502, '<html>bad gateway</html>', 'text/html');
      return true;
    });
    await store.login('helene@example.test', 'right-password');
    expect(await store.refresh()).toBeNull();
    expect(store.getState().user?.id).toBe('u1');
    expect(store.getState().accessToken).toBe(fakeJwt(null, 'a1'));
  });

  it.each<[string, (response: ServerResponse) => void]>([
    ['a lost answer', (response) => void response.socket?.destroy()],
    ['an error page', (response) => json(response, 502, '<html>bad gateway</html>', 'text/html')],
    ['a server error', (response) => json(response, 503, { error: { code: 'UNAVAILABLE', message: 'indisponible' } })],
  ])('a renewal that gets %s fails the request as a passing failure, and the next one renews', async (_name, fail) => {
    const fresh = fakeJwt(null, 'fresh');
    let failures = 2;
    service((request, response) => {
      if (request.path === '/api/auth/refresh') {
        if (failures > 0) {
          failures -= 1;
          fail(response);
        } else json(response, 200, { accessToken: fresh });
        return true;
      }
      if (request.path !== '/api/data') return false;
      if (request.headers.authorization !== `Bearer ${fresh}`) json(response, 401, { error: { code: 'TOKEN_EXPIRED', message: 'expiré' } });
      else json(response, 200, { ok: true });
      return true;
    });
    await store.login('helene@example.test', 'right-password');
    for (let i = 0; i < 2; i += 1) {
      const error = await apiFetch('/api/data').catch((e: unknown) => e);
      // Not the 401: the offline queue keeps such a write and sends it again by itself.
      expect(error instanceof ApiError ? isTransientApiError(error) : error instanceof Error).toBe(true);
      expect(store.getState()).toMatchObject({ user: { id: 'u1' }, sessionEndedReason: null });
    }
    await expect(apiFetch('/api/data')).resolves.toEqual({ ok: true });
    expect(store.getState().accessToken).toBe(fresh);
    expect(count('/api/auth/refresh')).toBe(3);
  });

  it('a queued write whose renewal got no answer stays queued, retried, and is not shown as an expired session', async () => {
    service((request, response) => {
      if (request.path === '/api/auth/refresh') response.socket?.destroy();
      else if (request.path === '/api/data') json(response, 401, { error: { code: 'TOKEN_EXPIRED', message: 'expiré' } });
      else return false;
      return true;
    });
    await store.login('helene@example.test', 'right-password');
    const queue = createQueueStore(() => null);
    const status = createSyncStatus();
    const planned: number[] = [];
    const flusher = createFlusher({
      queue,
      status,
      isOnline: () => true,
      resolvePhotos: async (body) => ({ body, refs: [] }),
      deletePhotos: async () => undefined,
      send: (entry, body) => apiFetch(entry.path, { method: entry.method, body }),
      schedule: (_callback, ms) => (planned.push(ms), () => undefined),
    });
    queue.enqueue({ client_id: 'w1', method: 'POST', path: '/api/data', body: {} });
    await flusher.flushQueue();
    expect(queue.all()).toEqual([expect.objectContaining({ client_id: 'w1', attempts: 1 })]);
    expect(status.get().status).toBe('error');
    expect(status.get().message).not.toBe(i18n.t('sync.session_expired'));
    expect(planned).toHaveLength(1);
    expect(store.getState().sessionEndedReason).toBeNull();
  });

  it('tries a renewal without an answer again by itself, 1 s doubling to 8 s, six times, within the grace of a rotated token', async () => {
    let lost = 7;
    service((request, response) => {
      if (request.path !== '/api/auth/refresh') return false;
      if (lost > 0) {
        lost -= 1;
        response.socket?.destroy();
      } else json(response, 200, { accessToken: fakeJwt(null, 'renewed') });
      return true;
    });
    await store.login('helene@example.test', 'right-password');
    expect(await store.refresh()).toBeNull();
    for (let retry = 1; retry <= 6; retry += 1) {
      await vi.waitFor(() => expect(retries).toHaveLength(retry));
      retries[retry - 1].run();
      await vi.waitFor(() => expect(count('/api/auth/refresh')).toBe(retry + 1));
    }
    // The sixth retry was lost too: nothing more is planned; a renewal asked again starts afresh.
    await vi.waitFor(async () => expect(await store.refresh()).toBe(fakeJwt(null, 'renewed')));
    expect(retries.map((r) => r.ms)).toEqual([1_000, 2_000, 4_000, 8_000, 8_000, 8_000]);
    expect(store.getState()).toMatchObject({ user: { id: 'u1' }, sessionEndedReason: null });
  });

  it('tells no ended session to a visitor who never signed in', async () => {
    service((request, response) => {
      if (request.path !== '/api/auth/refresh') return false;
      json(response, 401, { error: { code: 'SESSION_EXPIRED', message: 'non' } });
      return true;
    });
    await store.hydrate();
    expect(store.getState()).toMatchObject({ initialized: true, user: null, sessionEndedReason: null });
  });

  it('signs out: tells the service, forgets tokens, session and cache', async () => {
    service();
    await store.login('helene@example.test', 'right-password');
    await store.logout();
    const logout = server.requests.find((r) => r.path === '/api/auth/logout')!;
    expect(logout.headers['x-refresh-token']).toBe('r1');
    expect(logout.headers.authorization).toBe(`Bearer ${fakeJwt(null, 'a1')}`);
    expect(store.getState()).toMatchObject({ user: null, accessToken: null, sessionEndedReason: null });
    expect(localStorage.getItem(kSessionKey)).toBeNull();
    await vi.waitFor(() => expect(keyring.entries.size).toBe(0));
  });

  it('restores the stored session at start, renews with the kept refresh token and reads /api/me', async () => {
    localStorage.setItem(kSessionKey, JSON.stringify({ user: { ...me.user, organizationId: 'org-1' }, organization: null, roles: [], permissions: [] }));
    keyring.entries.set(kRefreshTokenEntry, 'r-kept');
    keyring.entries.set(kAccessTokenEntry, fakeJwt(1, 'old'));
    service((request, response) => {
      if (request.path !== '/api/auth/refresh') return false;
      json(response, 200, { accessToken: fakeJwt(null, 'new'), refreshToken: 'r-next' });
      return true;
    });
    await store.hydrate();
    expect(server.requests.find((r) => r.path === '/api/auth/refresh')?.headers['x-refresh-token']).toBe('r-kept');
    expect(store.getState()).toMatchObject({ initialized: true, accessToken: fakeJwt(null, 'new') });
    expect([...store.getState().permissions]).toEqual(me.permissions);
    expect(keyring.entries.get(kRefreshTokenEntry)).toBe('r-next');
  });

  it('starts offline from the stored session within the time limit', async () => {
    localStorage.setItem(kSessionKey, JSON.stringify({ user: { ...me.user, organizationId: 'org-1' }, organization: me.organization, roles: [], permissions: ['voyage:view'] }));
    server.handle(() => undefined); // the service hangs
    const slow = makeStore({ hydrateTimeoutMs: 300 });
    const started = Date.now();
    await slow.hydrate();
    expect(Date.now() - started).toBeLessThan(3_000);
    expect(slow.getState()).toMatchObject({ initialized: true, user: { id: 'u1' }, sessionEndedReason: null });
    expect(slow.can('voyage:view')).toBe(true);

    setBaseResolver(createBaseResolver({ candidates: ['http://127.0.0.1:9'] })); // nothing listens
    const offline = makeStore();
    await offline.hydrate();
    expect(offline.getState()).toMatchObject({ initialized: true, user: { id: 'u1' } });
  });
});

describe('renewal timer', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2025-03-14T09:00:00Z'));
  });
  afterEach(() => vi.useRealTimers());

  function fakeStore(token: string | null) {
    let listener: ((s: never) => void) | null = null;
    const state = { accessToken: token };
    const store = {
      getState: () => state,
      subscribe: (l: (s: never) => void) => ((listener = l), () => (listener = null)),
      refresh: vi.fn(async () => fakeJwt(null, 'renewed')),
      fetchMe: vi.fn(async () => undefined),
      change(next: string | null) {
        state.accessToken = next;
        listener?.(state as never);
      },
    };
    return store;
  }

  const nowSeconds = () => Date.now() / 1000;

  it.each([
    ['45 seconds away', 45, 30_000],
    ['10 minutes away', 600, 540_000],
    ['already past', -100, 30_000],
  ])('a token expiring %s is renewed after %s', async (_name, inSeconds, delay) => {
    const store = fakeStore(fakeJwt(nowSeconds() + inSeconds));
    const stop = watchTokenRenewal(store as unknown as SessionStore);
    await vi.advanceTimersByTimeAsync(delay - 100);
    expect(store.refresh).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(100);
    expect(store.refresh).toHaveBeenCalledTimes(1);
    expect(store.fetchMe).toHaveBeenCalledTimes(1);
    stop();
  });

  it('replans on a new token and plans nothing without an expiry', async () => {
    const store = fakeStore(fakeJwt(nowSeconds() + 45));
    const stop = watchTokenRenewal(store as unknown as SessionStore);
    await vi.advanceTimersByTimeAsync(10_000);
    store.change(fakeJwt(nowSeconds() + 600));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(store.refresh).not.toHaveBeenCalled();
    store.change(fakeJwt(null));
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(store.refresh).not.toHaveBeenCalled();
    stop();
  });
});
