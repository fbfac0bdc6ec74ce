// offlineMutate and flushQueue wired as the page uses them, against a real loopback service.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, startLoopbackServer, type LoopbackServer } from '../../test-support/loopback-server';
import { createBaseResolver, setBaseResolver } from '../api/api-base';
import { ApiError } from '../api/api-error';
import { kDirectSendLimitMs, createOfflineMutate } from './offline-mutate';
import {
  flushQueue,
  getPhoto,
  getSyncStatus,
  offlineMutate,
  pendingCount,
  setAfterSync,
  setQueueOwner,
  storePhoto,
  visibleEntries,
} from './offline';
import { createQueueStore } from './queue';

type Mode = 'ok' | 'refuse' | 'drop' | 'unavailable';

describe('offline writes against a loopback service', () => {
  let server: LoopbackServer;
  let mode: Mode;
  let afterSync: number;
  /** Paths whose next write is held 200 ms and then cut off. */
  const cutOnce = new Set<string>();

  beforeAll(async () => {
    server = await startLoopbackServer();
    server.handle((request, response) => {
      if (request.path === '/health') return json(response, 200, {});
      if (request.path === '/api/uploads/photo-base64') {
        const { filename } = JSON.parse(request.body) as { filename: string };
        return json(response, 201, { url: `/files/${filename}` });
      }
      if (cutOnce.delete(request.path)) return void setTimeout(() => response.socket?.destroy(), 200);
      if (mode === 'drop') return void response.socket?.destroy();
      if (mode === 'unavailable') return json(response, 503, '<html>Maintenance</html>', 'text/html');
      if (mode === 'refuse') return json(response, 422, { error: { code: 'VALIDATION_ERROR', message: 'Quantité invalide' } });
      return json(response, 201, { id: 'r1', echo: JSON.parse(request.body) });
    });
    setBaseResolver(createBaseResolver({ candidates: [server.origin] }));
    setAfterSync(() => (afterSync += 1));
  });
  afterAll(() => server.close());
  beforeEach(() => {
    server.requests.length = 0;
    mode = 'ok';
    afterSync = 0;
    setQueueOwner('u1', 'o1');
  });

  const writes = () => server.requests.filter((r) => r.path.startsWith('/api/fuel'));

  it('sends at once with the Idempotency-Key, after uploading the photos', async () => {
    const ref = await storePhoto({ filename: 'ticket.jpg', mime: 'image/jpeg', dataBase64: btoa('x') });
    let optimistic = 0;
    const result = await offlineMutate('POST', '/api/fuel', { litres: 500, photos: [ref] }, 'Plein', () => (optimistic += 1));
    expect(optimistic).toBe(1);
    expect(result).toEqual({ status: 'sent', response: { id: 'r1', echo: { litres: 500, photos: ['/files/ticket.jpg'] } } });
    const upload = server.requests.find((r) => r.path === '/api/uploads/photo-base64')!;
    expect(upload.headers['idempotency-key']).toBe(ref.slice('idb://'.length));
    expect(writes()[0].headers['idempotency-key']).toMatch(/^[0-9a-f-]{36}$/);
    expect(await getPhoto(ref)).toBeNull();
    expect(pendingCount()).toBe(0);
  });

  it('raises a refusal and queues nothing', async () => {
    mode = 'refuse';
    const error = await offlineMutate('POST', '/api/fuel', { litres: -1 }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 422, message: 'Quantité invalide' });
    expect(pendingCount()).toBe(0);
  });

  it.each<[Mode]>([['drop'], ['unavailable']])('queues on %s and replays with the same key', async (failure) => {
    mode = failure;
    await expect(offlineMutate('PATCH', '/api/fuel/7', { litres: 20 }, 'Plein')).resolves.toEqual({ status: 'queued' });
    await vi.waitFor(() => expect(getSyncStatus().status).toBe('error'));
    expect(visibleEntries()).toEqual([
      expect.objectContaining({ method: 'PATCH', path: '/api/fuel/7', body: { litres: 20 }, label: 'Plein', owner: 'u1:o1', attempts: 1 }),
    ]);
    const firstKey = writes()[0].headers['idempotency-key'];

    mode = 'ok';
    await flushQueue();
    expect(pendingCount()).toBe(0);
    expect(getSyncStatus()).toEqual({ status: 'idle' });
    expect(writes().map((r) => r.headers['idempotency-key'])).toEqual([firstKey, firstKey, firstKey]);
    expect(writes().at(-1)?.method).toBe('PATCH');
    expect(afterSync).toBe(1);
  });


  it('sends the live body at once and keeps the queued body for a replay', async () => {
    const live = { at: null };
    const replayed = { at: '2026-03-14T06:10:00.000Z' };
    await expect(offlineMutate('POST', '/api/fuel/live', live, 'Plein', undefined, replayed)).resolves.toMatchObject({ status: 'sent' });
    expect(JSON.parse(writes()[0].body)).toEqual(live);

    mode = 'drop';
    await expect(offlineMutate('POST', '/api/fuel/cut', live, 'Plein', undefined, replayed)).resolves.toEqual({ status: 'queued' });
    expect(JSON.parse(writes()[1].body)).toEqual(live);
    expect(visibleEntries()).toEqual([expect.objectContaining({ path: '/api/fuel/cut', body: replayed })]);
    await vi.waitFor(() => expect(getSyncStatus().status).toBe('error'));
    mode = 'ok';
    await flushQueue();
    expect(JSON.parse(writes().at(-1)!.body)).toEqual(replayed);
    expect(pendingCount()).toBe(0);
  });
  it('keeps an online write behind the writes still queued, and answers it once they are sent', async () => {
    mode = 'drop';
    for (const name of ['A1', 'A2', 'A3']) {
      await expect(offlineMutate('POST', `/api/fuel/${name}`, { name })).resolves.toEqual({ status: 'queued' });
    }
    expect(visibleEntries().map((e) => e.path)).toEqual(['/api/fuel/A1', '/api/fuel/A2', '/api/fuel/A3']);
    const keys = visibleEntries().map((e) => e.client_id);
    mode = 'ok';
    server.requests.length = 0;
    await expect(offlineMutate('POST', '/api/fuel/B', { name: 'B' })).resolves.toEqual({ status: 'sent', response: { id: 'r1', echo: { name: 'B' } } });
    expect(writes().map((r) => r.path)).toEqual(['/api/fuel/A1', '/api/fuel/A2', '/api/fuel/A3', '/api/fuel/B']);
    expect(writes().slice(0, 3).map((r) => r.headers['idempotency-key'])).toEqual(keys);
    expect(pendingCount()).toBe(0);
  });

  it('lets no online write overtake one still on its way', async () => {
    cutOnce.add('/api/fuel/first');
    const first = offlineMutate('POST', '/api/fuel/first', {});
    const second = offlineMutate('POST', '/api/fuel/second', {});
    await expect(first).resolves.toEqual({ status: 'queued' });
    await expect(second).resolves.toMatchObject({ status: 'sent' });
    expect(writes().map((r) => r.path)).toEqual(['/api/fuel/first', '/api/fuel/first', '/api/fuel/second']);
    expect(pendingCount()).toBe(0);
  });

  it('raises the refusal of an online write that waited behind the queue, and shows no message for it', async () => {
    mode = 'drop';
    await offlineMutate('POST', '/api/fuel/A1', {});
    mode = 'refuse';
    const error = await offlineMutate('POST', '/api/fuel/B', {}).catch((e: unknown) => e);
    expect(error).toMatchObject({ status: 422, message: 'Quantité invalide' });
    expect(pendingCount()).toBe(0);
    // A1, refused too, was nobody's to raise: its message is the status.
    expect(getSyncStatus()).toEqual({ status: 'error', message: 'Action refusée par le serveur : Quantité invalide' });
  });

  it('sends a write left queued by a server error by itself, without a flush being asked', async () => {
    mode = 'unavailable';
    await expect(offlineMutate('POST', '/api/fuel', { litres: 3 })).resolves.toEqual({ status: 'queued' });
    await vi.waitFor(() => expect(getSyncStatus().status).toBe('error'));
    mode = 'ok';
    await vi.waitFor(() => expect(pendingCount()).toBe(0), { timeout: 10_000 });
    expect(getSyncStatus()).toEqual({ status: 'idle' });
    expect(new Set(writes().map((r) => r.headers['idempotency-key'])).size).toBe(1);
  });

  it("keeps another user's entries out of the count and out of the flush", async () => {
    mode = 'drop';
    await offlineMutate('POST', '/api/fuel', { litres: 1 });
    await vi.waitFor(() => expect(getSyncStatus().status).toBe('error'));
    setQueueOwner('u2', 'o1');
    expect(pendingCount()).toBe(0);
    mode = 'ok';
    server.requests.length = 0;
    await flushQueue();
    expect(writes()).toHaveLength(0);
    setQueueOwner('u1', 'o1');
    expect(pendingCount()).toBe(1);
    await flushQueue();
    expect(pendingCount()).toBe(0);
  });
});

describe('offlineMutate time limit', () => {
  it('queues a write the service has not answered within 8 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const queue = createQueueStore(() => null);
    let flushes = 0;
    const mutate = createOfflineMutate({
      queue,
      isOnline: () => true,
      resolvePhotos: async (body) => ({ body, refs: [] }),
      deletePhotos: async () => undefined,
      send: () => new Promise(() => undefined),
      flushQueue: async () => void (flushes += 1),
      track: () => ({ outcome: new Promise(() => undefined), release: () => undefined }),
      newId: () => 'id-1',
    });
    const outcome = mutate('POST', '/api/events', { type: 'lock_in' });
    await vi.advanceTimersByTimeAsync(kDirectSendLimitMs - 1);
    expect(queue.pendingCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    await expect(outcome).resolves.toEqual({ status: 'queued' });
    expect(queue.all()).toEqual([expect.objectContaining({ client_id: 'id-1', path: '/api/events', body: { type: 'lock_in' } })]);
    expect(flushes).toBe(1);
    vi.useRealTimers();
  });
});
