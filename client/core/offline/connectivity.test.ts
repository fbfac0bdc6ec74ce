import { describe, expect, it } from 'vitest';
import { createConnectivity, kProbeCount, withinResponseGrace } from './connectivity';
import { createOnlineState } from './online-state';

const now = 1_000_000;

describe('response grace', () => {
  it.each([
    [null, false],
    [now - 20_000, true],
    [now - 29_999, true],
    [now - 30_000, false],
    [now - 31_000, false],
  ])('last response at %j → online %s', (last, expected) => {
    expect(withinResponseGrace(last, now)).toBe(expected);
  });
});

function setup(answers: ('ok' | 'fail' | 'throw')[], options: { last?: number | null; browserOnline?: boolean; initial?: boolean } = {}) {
  const online = createOnlineState(options.initial ?? true);
  const probes: string[] = [];
  const waits: number[] = [];
  let backOnline = 0;
  const changes: boolean[] = [];
  online.subscribe((value) => changes.push(value));
  const connectivity = createConnectivity({
    online,
    healthUrl: () => 'http://service.test/health',
    lastResponseAt: () => options.last ?? null,
    browserOnline: () => options.browserOnline ?? true,
    onBackOnline: () => (backOnline += 1),
    now: () => now,
    wait: async (ms) => void waits.push(ms),
    fetch: async (url, init) => {
      probes.push(`${url}|${(init as RequestInit).cache}`);
      const answer = answers[probes.length - 1] ?? 'fail';
      if (answer === 'throw') throw new TypeError('Failed to fetch');
      return new Response('{}', { status: answer === 'ok' ? 200 : 503 });
    },
  });
  return { connectivity, online, probes, waits, changes, backOnline: () => backOnline };
}

describe('checkConnectivity', () => {
  it.each<[string, ('ok' | 'fail' | 'throw')[], number | null, boolean, number]>([
    ['the first probe answers', ['ok'], null, true, 1],
    ['the third probe answers', ['throw', 'fail', 'ok'], null, true, 3],
    ['all fail, a response 20 s ago', ['fail', 'throw', 'fail'], now - 20_000, true, kProbeCount],
    ['all fail, the last response 31 s ago', ['fail', 'fail', 'fail'], now - 31_000, false, kProbeCount],
    ['all fail, no response ever', ['throw', 'throw', 'throw'], null, false, kProbeCount],
  ])('%s', async (_name, answers, last, expected, probeCount) => {
    const t = setup(answers, { last });
    await expect(t.connectivity.checkConnectivity()).resolves.toBe(expected);
    expect(t.online.get()).toBe(expected);
    expect(t.probes).toHaveLength(probeCount);
    expect(t.probes[0]).toBe('http://service.test/health|no-store');
    expect(t.waits).toEqual(Array(probeCount - 1).fill(2000));
  });

  it('sends no probe when the web view reports being offline', async () => {
    const t = setup(['ok'], { browserOnline: false });
    await expect(t.connectivity.checkConnectivity()).resolves.toBe(false);
    expect(t.probes).toEqual([]);
    expect(t.changes).toEqual([true, false]);
  });

  it('ends offline when the web view went offline while the probes ran', async () => {
    let browserOnline = true;
    const online = createOnlineState(false);
    const connectivity = createConnectivity({
      online,
      healthUrl: () => 'http://service.test/health',
      lastResponseAt: () => null,
      browserOnline: () => browserOnline,
      onBackOnline: () => undefined,
      fetch: async () => {
        browserOnline = false;
        return new Response('{}', { status: 200 });
      },
    });
    await expect(connectivity.checkConnectivity()).resolves.toBe(false);
    expect(online.get()).toBe(false);
  });

  it('shares one probe sequence between concurrent checks', async () => {
    const t = setup(['fail', 'fail', 'fail']);
    const answers = await Promise.all([t.connectivity.checkConnectivity(), t.connectivity.checkConnectivity()]);
    expect(answers).toEqual([false, false]);
    expect(t.probes).toHaveLength(3);
    await t.connectivity.checkConnectivity();
    expect(t.probes).toHaveLength(6);
  });

  it('tells listeners and starts a flush only when the state changes to online', async () => {
    const t = setup(['ok', 'ok', 'fail', 'fail', 'fail', 'ok'], { initial: false });
    await t.connectivity.checkConnectivity();
    await t.connectivity.checkConnectivity();
    expect(t.backOnline()).toBe(1);
    await t.connectivity.checkConnectivity();
    await t.connectivity.checkConnectivity();
    expect(t.changes).toEqual([false, true, false, true]);
    expect(t.backOnline()).toBe(2);
  });
});
