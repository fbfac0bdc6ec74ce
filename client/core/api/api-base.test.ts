import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { json, startLoopbackServer, type LoopbackServer } from '../../test-support/loopback-server';
import { createBaseResolver, isServiceUrl, kApiBaseKey, probeOrder } from './api-base';

describe('probeOrder', () => {
  it.each([
    [['a', 'b', 'c'], null, ['a', 'b', 'c']],
    [['a', 'b', 'c'], 'c', ['c', 'a', 'b']],
    [['a', 'b', 'c'], 'zz', ['a', 'b', 'c']],
    [[], 'a', []],
  ])('%j remembered %j', (candidates, remembered, expected) => {
    expect(probeOrder(candidates, remembered)).toEqual(expected);
  });
});

describe('isServiceUrl', () => {
  it.each([
    ['/api/x', 'https://s.example', true],
    ['https://s.example/api/x', 'https://s.example', true],
    ['https://s.example:444/api/x', 'https://s.example', false],
    ['https://evil.example/api/x', 'https://s.example', false],
    ['//evil.example/api/x', 'https://s.example', false],
    ['https://s.example@evil.example/x', 'https://s.example', false],
    ['/api/x', '', true],
    ['http://localhost:3000/api/x', '', true],
    ['https://evil.example/api/x', '', false],
  ])('%s on base %j → %s', (url, base, expected) => {
    expect(isServiceUrl(url, base)).toBe(expected);
  });
});

describe('base selection against loopback services', () => {
  let up: LoopbackServer;
  let hanging: LoopbackServer;
  let failing: LoopbackServer;

  beforeAll(async () => {
    [up, hanging, failing] = await Promise.all([startLoopbackServer(), startLoopbackServer(), startLoopbackServer()]);
    up.handle((_request, response) => json(response, 200, { status: 'ok' }));
    hanging.handle(() => undefined);
    failing.handle((_request, response) => json(response, 503, 'down', 'text/plain'));
  });
  afterAll(() => Promise.all([up.close(), hanging.close(), failing.close()]));
  beforeEach(() => {
    for (const server of [up, hanging, failing]) server.requests.length = 0;
  });

  const resolver = (candidates: string[]) => createBaseResolver({ candidates, probeTimeoutMs: 200 });

  it('skips a remembered base that hangs and remembers the one that answered', async () => {
    localStorage.setItem(kApiBaseKey, hanging.origin);
    const first = resolver([hanging.origin, up.origin]);
    expect(first.current()).toBe(hanging.origin);
    await expect(first.resolve()).resolves.toBe(up.origin);
    expect(localStorage.getItem(kApiBaseKey)).toBe(up.origin);
    expect(hanging.requests.map((r) => r.path)).toEqual(['/health']);

    hanging.requests.length = 0;
    await expect(resolver([hanging.origin, up.origin]).resolve()).resolves.toBe(up.origin);
    expect(hanging.requests).toHaveLength(0);
  });

  it('moves past a non-2xx status and probes once for concurrent callers', async () => {
    const r = resolver([failing.origin, up.origin]);
    const answers = await Promise.all([r.resolve(), r.resolve(), r.resolve()]);
    expect(answers).toEqual([up.origin, up.origin, up.origin]);
    expect(failing.requests).toHaveLength(1);
    expect(up.requests).toHaveLength(1);
    await r.resolve();
    expect(up.requests).toHaveLength(1);
  });

  it('falls back to the first candidate, without remembering it, when none answers', async () => {
    const r = resolver([failing.origin, hanging.origin]);
    await expect(r.resolve()).resolves.toBe(failing.origin);
    expect(localStorage.getItem(kApiBaseKey)).toBeNull();
  });

  it('uses the page origin and sends no probe for an empty list', async () => {
    const r = resolver([]);
    expect(r.current()).toBe('');
    await expect(r.resolve()).resolves.toBe('');
  });

  it('forgets the memorised and the remembered base on reset', async () => {
    const r = resolver([failing.origin, up.origin]);
    await r.resolve();
    r.reset();
    expect(localStorage.getItem(kApiBaseKey)).toBeNull();
    expect(r.current()).toBe(failing.origin);
    await r.resolve();
    expect(up.requests).toHaveLength(2);
  });
});
