import { afterEach, describe, expect, it } from 'vitest';
import { platformName } from '../api/device';
import { bytesToBase64, hostStore, invoke, isDesktopHost, kNotInHost } from './bridge';

describe('desktop bridge', () => {
  afterEach(() => {
    delete window.__HALOVARDE__;
  });

  it('is absent in a plain browser', async () => {
    expect(isDesktopHost()).toBe(false);
    expect(platformName()).toBe('web');
    await expect(invoke('app.version')).rejects.toThrow(kNotInHost);
  });

  it.each([
    ['a text', 'command x not found', 'command x not found'],
    ['an Error', new Error('refusé'), 'refusé'],
    ['an object', { code: 1 }, '{"code":1}'],
  ])('turns a rejection with %s into an Error', async (_name, rejection, message) => {
    window.__HALOVARDE__ = { invoke: () => Promise.reject(rejection) };
    expect(isDesktopHost()).toBe(true);
    expect(platformName()).toBe('windows');
    await expect(invoke('x')).rejects.toThrow(message);
  });

  it('saves the key-value store after every change', async () => {
    const calls: string[] = [];
    window.__HALOVARDE__ = {
      invoke: async (name, args) => {
        calls.push(`${name} ${JSON.stringify(args)}`);
        return name === 'store.get' ? { boatId: 'b1' } : null;
      },
    };
    await expect(hostStore.get('machine.json', 'device')).resolves.toEqual({ boatId: 'b1' });
    await hostStore.set('machine.json', 'device', { boatId: null });
    expect(calls).toEqual([
      'store.get {"path":"machine.json","key":"device"}',
      'store.set {"path":"machine.json","key":"device","value":{"boatId":null}}',
      'store.save {"path":"machine.json"}',
    ]);
  });

  it('encodes large byte arrays to base64 in chunks', () => {
    const bytes = new Uint8Array(100_000).map((_, i) => i % 256);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
  });
});
