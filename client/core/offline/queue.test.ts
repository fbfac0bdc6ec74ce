import { describe, expect, it } from 'vitest';
import { createQueueStore, isVisibleTo, kSyncQueueKey, ownerOf, parseQueue, type QueueEntry } from './queue';
import { createSyncStatus } from './sync-status';

const entry = (id: string, owner?: string): QueueEntry => ({
  client_id: id,
  method: 'POST',
  path: '/api/x',
  created_at: '2025-01-01T00:00:00.000Z',
  attempts: 0,
  ...(owner ? { owner } : {}),
});

/** A storage whose writes can be switched off, to stand for a full or broken disk. */
function flakyStorage() {
  const data = new Map<string, string>();
  let broken = false;
  const storage = {
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => {
      if (broken) throw new DOMException('full', 'QuotaExceededError');
      data.set(key, value);
    },
    removeItem: (key: string) => void data.delete(key),
  } as unknown as Storage;
  return { storage, data, setBroken: (value: boolean) => (broken = value) };
}

describe('ownership and visibility', () => {
  it.each([
    [undefined, null, true],
    [undefined, 'u1:o1', true],
    ['u1:o1', 'u1:o1', true],
    ['u1:o1', 'u2:o1', false],
    ['u1:o1', 'u1:o2', false],
    ['u1:o1', null, false],
  ])('entry owned by %j, current owner %j → visible %s', (owner, current, expected) => {
    expect(isVisibleTo(entry('a', owner), current)).toBe(expected);
  });

  it.each([
    ['u1', 'o1', 'u1:o1'],
    ['u1', '', null],
    [null, 'o1', null],
    [undefined, undefined, null],
  ])('owner of user %j in organisation %j is %j', (user, org, expected) => {
    expect(ownerOf(user, org)).toBe(expected);
  });

  it("keeps user A's entries invisible to user B and gives ownerless entries to the next user", () => {
    localStorage.setItem(kSyncQueueKey, JSON.stringify([entry('anon'), entry('a1', 'A:o1')]));
    const queue = createQueueStore();
    expect(queue.pendingCount()).toBe(1);

    queue.setCurrentOwner('B:o1');
    expect(queue.visible().map((e) => e.client_id)).toEqual(['anon']);
    expect(queue.all().find((e) => e.client_id === 'anon')?.owner).toBe('B:o1');
    expect(parseQueue(localStorage.getItem(kSyncQueueKey)).map((e) => e.owner)).toEqual(['B:o1', 'A:o1']);

    queue.enqueue({ client_id: 'b1', method: 'PATCH', path: '/api/y', body: { a: 1 }, label: 'Plein' });
    expect(queue.pendingCount()).toBe(2);

    queue.setCurrentOwner(null);
    expect(queue.pendingCount()).toBe(0);
    queue.enqueue({ client_id: 'anon2', method: 'POST', path: '/api/z' });
    expect(queue.all().at(-1)?.owner).toBeUndefined();

    queue.setCurrentOwner('A:o1');
    expect(queue.visible().map((e) => e.client_id)).toEqual(['a1', 'anon2']);
  });
});

describe('persistence', () => {
  it.each([['not json'], ['{"a":1}'], ['[1,"x",{"client_id":3}]'], ['']])('reads %j as an empty queue', (text) => {
    expect(parseQueue(text)).toEqual([]);
  });

  it('records attempts and removals durably', () => {
    const queue = createQueueStore(undefined, () => new Date('2025-03-01T10:00:00Z'));
    queue.enqueue({ client_id: 'a', method: 'POST', path: '/api/a' });
    queue.enqueue({ client_id: 'b', method: 'DELETE', path: '/api/b' });
    queue.markAttempt('a', 'Erreur réseau');
    queue.removeEntries(['b']);
    expect(parseQueue(localStorage.getItem(kSyncQueueKey))).toEqual([
      { client_id: 'a', method: 'POST', path: '/api/a', created_at: '2025-03-01T10:00:00.000Z', attempts: 1, last_error: 'Erreur réseau' },
    ]);
  });

  it('keeps writes in memory when a save fails, shows it, and saves them at the next change', () => {
    const { storage, data, setBroken } = flakyStorage();
    const queue = createQueueStore(() => storage);
    const status = createSyncStatus();
    queue.subscribe(() => status.setStorageProblem(queue.storageFailed()));
    const seen: string[] = [];
    status.subscribe((state, message) => seen.push(`${state}:${message ?? ''}`));

    setBroken(true);
    queue.enqueue({ client_id: 'a', method: 'POST', path: '/api/a' });
    expect(queue.pendingCount()).toBe(1);
    expect(queue.storageFailed()).toBe(true);
    expect(data.has(kSyncQueueKey)).toBe(false);
    expect(status.get()).toEqual({ status: 'error', message: expect.stringContaining('Enregistrement local impossible') });

    setBroken(false);
    queue.enqueue({ client_id: 'b', method: 'POST', path: '/api/b' });
    expect(parseQueue(data.get(kSyncQueueKey) ?? null).map((e) => e.client_id)).toEqual(['a', 'b']);
    expect(queue.storageFailed()).toBe(false);
    expect(seen).toEqual(['idle:', expect.stringMatching(/^error:Enregistrement local/), 'idle:']);
  });

  it('retries a failed save on its own', () => {
    const { storage, data, setBroken } = flakyStorage();
    const queue = createQueueStore(() => storage);
    setBroken(true);
    queue.enqueue({ client_id: 'a', method: 'POST', path: '/api/a' });
    queue.retrySave();
    expect(queue.storageFailed()).toBe(true);
    setBroken(false);
    queue.retrySave();
    expect(parseQueue(data.get(kSyncQueueKey) ?? null)).toHaveLength(1);
  });

  it("adopts another page's queue, keeping the entries this page could not save", () => {
    const { storage, data, setBroken } = flakyStorage();
    data.set(kSyncQueueKey, JSON.stringify([entry('old')]));
    const queue = createQueueStore(() => storage);
    setBroken(true);
    queue.enqueue({ client_id: 'mine', method: 'POST', path: '/api/m' });
    setBroken(false);
    data.set(kSyncQueueKey, JSON.stringify([entry('theirs')]));
    queue.reloadFromStorage();
    expect(queue.all().map((e) => e.client_id)).toEqual(['theirs', 'old', 'mine']);
    expect(parseQueue(data.get(kSyncQueueKey) ?? null)).toHaveLength(3);
  });
});
