import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, startLoopbackServer, type LoopbackServer } from '../../test-support/loopback-server';
import i18n from '../i18n/i18n';
import { createBaseResolver, setBaseResolver } from './api-base';
import { ApiError, decodeErrorBody, isTransientApiError } from './api-error';
import {
  apiFetch,
  buildUrl,
  kReadTimeoutMs,
  lastResponseAt,
  prepareRequest,
  setTokenAccessors,
  type ApiFetchOptions,
  type RequestContext,
} from './api-fetch';

const context: RequestContext = {
  token: 'tok',
  base: 'http://127.0.0.1:9',
  platform: 'web',
  version: '2.2.90',
  deviceId: 'dev-1',
};

describe('buildUrl', () => {
  it.each([
    ['/api/voyages', undefined, '/api/voyages'],
    ['/api/voyages', {}, '/api/voyages'],
    ['/api/voyages', { boatId: 'b 1', page: 2, archived: false }, '/api/voyages?boatId=b+1&page=2&archived=false'],
    ['/api/voyages', { boatId: null, status: undefined }, '/api/voyages'],
    ['/api/voyages?x=1', { q: 'é&=' }, '/api/voyages?x=1?q=%C3%A9%26%3D'],
  ])('%s with %j', (path, query, expected) => {
    expect(buildUrl('https://s.example', path, query)).toBe(`https://s.example${expected}`);
  });
});

describe('prepareRequest', () => {
  const url = 'http://127.0.0.1:9/api/x';
  const header = (options: ApiFetchOptions, name: string, ctx = context) =>
    new Headers(prepareRequest(url, options, ctx).init.headers).get(name);

  it.each<[string, ApiFetchOptions, string, string | null]>([
    ['a write gets the JSON type', { method: 'post' }, 'Content-Type', 'application/json'],
    ['a read gets no type', {}, 'Content-Type', null],
    ['the caller type stands', { method: 'PUT', headers: { 'Content-Type': 'text/plain' } }, 'Content-Type', 'text/plain'],
    ['the bearer token', {}, 'Authorization', 'Bearer tok'],
    ['the caller Authorization stands', { headers: { Authorization: 'Basic x' } }, 'Authorization', 'Basic x'],
    ['x-platform', {}, 'x-platform', 'web'],
    ['x-app-version', {}, 'x-app-version', '2.2.90'],
    ['x-device-id', {}, 'x-device-id', 'dev-1'],
    ['the caller x-platform stands', { headers: { 'x-platform': 'tablet' } }, 'x-platform', 'tablet'],
  ])('%s', (_name, options, name, expected) => {
    expect(header(options, name)).toBe(expected);
  });

  it('adds no Authorization without a token', () => {
    expect(header({}, 'Authorization', { ...context, token: null })).toBeNull();
  });

  it.each([
    ['https://other.example/api/x'],
    ['//other.example/api/x'],
    ['http://127.0.0.1:9@other.example/api/x'],
    ['http://127.0.0.1:10/api/x'],
  ])('never sends the token to another origin: %s', (target) => {
    const headers = new Headers(prepareRequest(target, {}, context).init.headers);
    expect(headers.get('Authorization')).toBeNull();
    expect(headers.get('x-device-id')).toBe('dev-1');
  });

  it.each<[string, ApiFetchOptions, string | undefined, number | null]>([
    ['GET: no body, read time-out', {}, undefined, kReadTimeoutMs],
    ['GET with its own signal: no time-out', { signal: new AbortController().signal }, undefined, null],
    ['DELETE without body sends {}', { method: 'DELETE' }, '{}', null],
    ['POST with a body sends its JSON', { method: 'POST', body: { a: [1, 'é'] } }, '{"a":[1,"é"]}', null],
    ['PATCH with a text body sends it as JSON', { method: 'PATCH', body: 'x' }, '"x"', null],
  ])('%s', (_name, options, body, timeout) => {
    const prepared = prepareRequest(url, options, context);
    expect(prepared.init.body).toBe(body);
    expect(prepared.timeoutMs).toBe(timeout);
    expect(prepared.init.credentials).toBe('include');
  });

  it('refuses FormData naming the full URL', () => {
    expect(() => prepareRequest(url, { method: 'POST', body: new FormData() }, context)).toThrow(
      'apiFetch ne téléverse pas de FormData (http://127.0.0.1:9/api/x) — utiliser uploadFile().',
    );
  });
});

describe('decodeErrorBody', () => {
  it.each([
    [
      'an error object',
      '{"error":{"code":"NOT_FOUND","message":"Voyage introuvable","details":{"id":"v1"}}}',
      { code: 'NOT_FOUND', message: 'Voyage introuvable', details: { id: 'v1' } },
    ],
    ['a flat body', '{"code":"CONFLICT","message":"Déjà fait"}', { code: 'CONFLICT', message: 'Déjà fait' }],
    ['a code only', '{"code":"RATE_LIMITED"}', { code: 'RATE_LIMITED', message: 'Une erreur est survenue. Réessayez.' }],
    ['no code', '{"message":"Oups"}', { code: 'UNKNOWN', message: 'Oups' }],
    ['an HTML page', '<html><body>502 Bad Gateway</body></html>', { code: 'NETWORK_ERROR', message: 'Une erreur est survenue. Réessayez.' }],
    ['an empty body', '', { code: 'NETWORK_ERROR', message: 'Une erreur est survenue. Réessayez.' }],
    ['a JSON array', '[1]', { code: 'UNKNOWN', message: 'Une erreur est survenue. Réessayez.' }],
  ])('%s', (_name, body, expected) => {
    expect(decodeErrorBody(body)).toEqual({ details: undefined, ...expected });
  });
});

describe('isTransientApiError', () => {
  it.each([
    [500, 'INTERNAL', true],
    [503, 'NETWORK_ERROR', true],
    [502, 'UNKNOWN', true],
    [429, 'RATE_LIMITED', true],
    [408, 'TIMEOUT', true],
    [409, 'IDEMPOTENCY_IN_PROGRESS', true],
    [409, 'VOYAGE_ALREADY_IN_PROGRESS', false],
    [422, 'VALIDATION_ERROR', false],
    [404, 'NOT_FOUND', false],
    [403, 'FORBIDDEN', false],
  ])('%i %s → %s', (status, code, expected) => {
    expect(isTransientApiError(new ApiError(status, code, 'm'))).toBe(expected);
  });

  it('is false for anything but an ApiError', () => {
    expect(isTransientApiError(new TypeError('Failed to fetch'))).toBe(false);
  });
});

describe('apiFetch against a loopback service', () => {
  let server: LoopbackServer;
  let refreshes: number;
  let token: string;

  beforeAll(async () => {
    server = await startLoopbackServer();
  });
  afterAll(() => server.close());
  beforeEach(() => {
    server.requests.length = 0;
    refreshes = 0;
    token = 'old';
    setBaseResolver(createBaseResolver({ candidates: [server.origin] }));
    setTokenAccessors({
      getAccessToken: () => token,
      refreshAccessToken: async () => {
        refreshes += 1;
        token = 'new';
        return token;
      },
    });
  });
  afterEach(async () => {
    setTokenAccessors(null);
    vi.useRealTimers();
    await i18n.changeLanguage('fr');
  });

  /** Answers 401 to the old token, 200 to the new one. */
  const tokenGate = () =>
    server.handle((request, response) => {
      if (request.path === '/health') return json(response, 200, { ok: true });
      if (request.headers.authorization === 'Bearer new') return json(response, 200, { ok: true });
      return json(response, 401, { error: { code: 'UNAUTHORIZED', message: 'Jeton expiré' } });
    });

  const apiCalls = () => server.requests.filter((r) => r.path !== '/health');

  it.each([
    ['/api/voyages', 1, 2, true],
    ['/api/auth/login', 0, 1, false],
    ['/api/auth/refresh', 0, 1, false],
  ])('a 401 on %s renews %i time(s) with %i request(s)', async (path, renewals, calls, succeeds) => {
    tokenGate();
    const outcome = apiFetch(path, { method: 'POST', body: { a: 1 } });
    if (succeeds) await expect(outcome).resolves.toEqual({ ok: true });
    else await expect(outcome).rejects.toMatchObject({ name: 'ApiError', status: 401, code: 'UNAUTHORIZED' });
    expect(refreshes).toBe(renewals);
    expect(apiCalls()).toHaveLength(calls);
    expect(apiCalls().at(-1)?.body).toBe('{"a":1}');
  });

  it('renews at most once when the new token is refused too', async () => {
    server.handle((request, response) =>
      request.path === '/health' ? json(response, 200, {}) : json(response, 401, { code: 'UNAUTHORIZED' }),
    );
    await expect(apiFetch('/api/voyages')).rejects.toBeInstanceOf(ApiError);
    expect(refreshes).toBe(1);
    expect(apiCalls().map((r) => r.headers.authorization)).toEqual(['Bearer old', 'Bearer new']);
  });

  it('does not repeat when the renewal yields no token', async () => {
    tokenGate();
    setTokenAccessors({ getAccessToken: () => 'old', refreshAccessToken: async () => null });
    await expect(apiFetch('/api/voyages')).rejects.toMatchObject({ status: 401 });
    expect(apiCalls()).toHaveLength(1);
  });

  it('translates a known code with its details, in the current language', async () => {
    server.handle((request, response) =>
      request.path === '/health'
        ? json(response, 200, {})
        : json(response, 409, {
            error: { code: 'VOYAGE_ALREADY_IN_PROGRESS', message: 'already running', details: { reference: 'V-0042' } },
          }),
    );
    await expect(apiFetch('/api/voyages/1/start', { method: 'POST' })).rejects.toMatchObject({
      status: 409,
      code: 'VOYAGE_ALREADY_IN_PROGRESS',
      details: { reference: 'V-0042' },
      message: "Le voyage V-0042 est déjà en cours sur ce bateau. Terminez-le avant d'en démarrer un autre.",
    });
    i18n.addResourceBundle('en', 'translation', (await import('virtual:halovarde-locales/en')).default);
    await i18n.changeLanguage('en');
    await expect(apiFetch('/api/voyages/1/start', { method: 'POST' })).rejects.toMatchObject({
      message: 'Voyage V-0042 is already in progress on this boat. Finish it before starting another one.',
    });
  });

  it("keeps the service's message for a code without translation", async () => {
    server.handle((request, response) =>
      request.path === '/health' ? json(response, 200, {}) : json(response, 422, { code: 'VALIDATION_ERROR', message: 'Champs invalides', details: { name: ['requis'] } }),
    );
    await expect(apiFetch('/api/boats', { method: 'POST' })).rejects.toMatchObject({
      code: 'VALIDATION_ERROR',
      message: 'Champs invalides',
      details: { name: ['requis'] },
    });
  });

  it('answers undefined for 204, the parsed body otherwise, and records the response time', async () => {
    server.handle((request, response) => {
      if (request.path === '/health') return json(response, 200, {});
      if (request.method === 'DELETE') return json(response, 204);
      return json(response, 200, { data: [1, 2] });
    });
    const before = Date.now();
    await expect(apiFetch('/api/items/1', { method: 'DELETE' })).resolves.toBeUndefined();
    expect(apiCalls()[0].body).toBe('{}');
    expect(apiCalls()[0].headers['content-type']).toBe('application/json');
    await expect(apiFetch('/api/items', { query: { pageSize: 10, q: null } })).resolves.toEqual({ data: [1, 2] });
    expect(apiCalls()[1].path).toBe('/api/items?pageSize=10');
    expect(lastResponseAt()).toBeGreaterThanOrEqual(before);
  });

  it('raises a failure to connect as it is, not as ApiError, without a response time', async () => {
    const closed = await startLoopbackServer();
    const origin = closed.origin;
    await closed.close();
    setBaseResolver(createBaseResolver({ candidates: [origin] }));
    const before = lastResponseAt();
    const error = await apiFetch('/api/x').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(error).not.toBeInstanceOf(ApiError);
    expect(lastResponseAt()).toBe(before);
  });

  it('aborts a hanging read at 45 s and leaves a hanging write alone', async () => {
    server.handle((request, response) => {
      if (request.path === '/health') json(response, 200, {});
      // every other request hangs
    });
    await apiFetch('/health');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let readSettled = false;
    const read = apiFetch('/api/slow')
      .catch((e: unknown) => e)
      .finally(() => {
        readSettled = true;
      });
    let writeSettled = false;
    void apiFetch('/api/slow', { method: 'POST' })
      .finally(() => {
        writeSettled = true;
      })
      .catch(() => undefined);
    // vi.waitFor would move the fake clock; wait on real I/O turns instead.
    while (apiCalls().length < 2) await new Promise((resolve) => setImmediate(resolve));
    await vi.advanceTimersByTimeAsync(kReadTimeoutMs - 1);
    expect(readSettled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await read).toMatchObject({ name: 'TimeoutError' });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(writeSettled).toBe(false);
  });
});
