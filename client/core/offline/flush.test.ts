import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api/api-error';
import { backoffDelayMs } from '../api/backoff';
import { createFlusher, type FlushDeps } from './flush';
import { collectPhotoRefs } from './photo-refs';
import { createQueueStore, type QueueEntry, type QueueStore } from './queue';
import { createSyncStatus, type SyncStatusStore } from './sync-status';

type Answer = 'ok' | 'refuse' | '401' | 'network' | '503' | 'busy' | 'conflict';

interface Harness {
  queue: QueueStore;
  status: SyncStatusStore;
  sent: string[];
  deleted: string[];
  afterSync: number;
  online: boolean;
  answers: Record<string, Answer>;
  deps: FlushDeps;
}

function harness(): Harness {
  const h = { sent: [] as string[], deleted: [] as string[], afterSync: 0, online: true, answers: {} } as unknown as Harness;
  h.queue = createQueueStore();
  h.status = createSyncStatus();
  h.deps = {
    queue: h.queue,
    status: h.status,
    isOnline: () => h.online,
    resolvePhotos: async (body) => ({ body, refs: collectPhotoRefs(body) }),
    deletePhotos: async (refs) => void h.deleted.push(...refs.map((ref) => ref.replace('idb://', ''))),
    send: async (entry: QueueEntry) => {
      h.sent.push(entry.client_id);
      switch (h.answers[entry.client_id] ?? 'ok') {
        case 'refuse':
          throw new ApiError(422, 'VALIDATION_ERROR', 'Date invalide');
        case '401':
          throw new ApiError(401, 'UNAUTHORIZED', 'Jeton expiré');
        case 'network':
          throw new TypeError('Failed to fetch');
        case '503':
          throw new ApiError(503, 'NETWORK_ERROR', 'Une erreur est survenue. Réessayez.');
        case 'busy':
          throw new ApiError(409, 'IDEMPOTENCY_IN_PROGRESS', 'Cette requête est déjà en cours de traitement.');
        case 'conflict':
          throw new ApiError(409, 'VOYAGE_ALREADY_IN_PROGRESS', 'Le voyage V-1 est déjà en cours');
        default:
          return { ok: true };
      }
    },
  };
  return h;
}

function fill(h: Harness, ids: string[]): void {
  for (const id of ids) {
    h.queue.enqueue({ client_id: id, method: 'POST', path: `/api/${id}`, body: { photo: `idb://p-${id}` }, label: id === 'b' ? 'Éclusage' : undefined });
  }
}

const ids = (h: Harness) => h.queue.all().map((e) => e.client_id);

describe('flushQueue outcomes', () => {
  let h: Harness;
  beforeEach(() => {
    h = harness();
  });

  it.each<[string, Record<string, Answer>, string[], string[], { status: string; message?: string }, string[], number]>([
    ['all sent', {}, ['a', 'b', 'c'], [], { status: 'idle' }, ['p-a', 'p-b', 'p-c'], 1],
    [
      'a 401 stops and keeps the entry',
      { b: '401' },
      ['a', 'b'],
      ['b', 'c'],
      { status: 'error', message: 'Session expirée : reconnectez-vous pour envoyer les saisies en attente' },
      ['p-a'],
      1,
    ],
    [
      'a refusal is dropped and the next entry still sent',
      { b: 'refuse' },
      ['a', 'b', 'c'],
      [],
      { status: 'error', message: '« Éclusage » refusé par le serveur : Date invalide' },
      ['p-a', 'p-b', 'p-c'],
      1,
    ],
    [
      'an unlabelled refusal',
      { a: 'refuse' },
      ['a', 'b', 'c'],
      [],
      { status: 'error', message: 'Action refusée par le serveur : Date invalide' },
      ['p-a', 'p-b', 'p-c'],
      1,
    ],
    ['a network failure stops', { a: 'network' }, ['a'], ['a', 'b', 'c'], { status: 'error', message: 'Failed to fetch' }, [], 0],
    [
      'a server error keeps the entry and stops',
      { b: '503' },
      ['a', 'b'],
      ['b', 'c'],
      { status: 'error', message: 'Une erreur est survenue. Réessayez.' },
      ['p-a'],
      1,
    ],
    [
      'a replay of a key still being processed stops',
      { a: 'busy' },
      ['a'],
      ['a', 'b', 'c'],
      { status: 'error', message: 'Cette requête est déjà en cours de traitement.' },
      [],
      0,
    ],
    [
      'a business conflict is a refusal',
      { a: 'conflict' },
      ['a', 'b', 'c'],
      [],
      { status: 'error', message: 'Action refusée par le serveur : Le voyage V-1 est déjà en cours' },
      ['p-a', 'p-b', 'p-c'],
      1,
    ],
  ])('%s', async (_name, answers, sent, left, status, deleted, afterSyncCalls) => {
    h.answers = answers;
    const flusher = createFlusher(h.deps);
    flusher.setAfterSync(() => (h.afterSync += 1));
    fill(h, ['a', 'b', 'c']);
    await flusher.flushQueue();
    expect(h.sent).toEqual(sent);
    expect(ids(h)).toEqual(left);
    expect(h.status.get()).toEqual(status);
    expect(h.deleted).toEqual(deleted);
    expect(h.afterSync).toBe(afterSyncCalls);
  });

  it('records the attempt with the failure text on the entry that stopped the flush', async () => {
    h.answers = { a: 'network', b: '401' };
    const flusher = createFlusher(h.deps);
    fill(h, ['a', 'b']);
    await flusher.flushQueue();
    expect(h.queue.all()[0]).toMatchObject({ attempts: 1, last_error: 'Failed to fetch' });
    h.answers = { b: '401' };
    await flusher.flushQueue();
    expect(h.queue.all()).toEqual([expect.objectContaining({ client_id: 'b', attempts: 1, last_error: 'Jeton expiré' })]);
  });

  it('does nothing offline, and sets idle with nothing visible', async () => {
    const flusher = createFlusher(h.deps);
    h.status.set('error', 'ancienne erreur');
    await flusher.flushQueue();
    expect(h.status.get()).toEqual({ status: 'idle' });
    fill(h, ['a']);
    h.online = false;
    await flusher.flushQueue();
    expect(h.sent).toEqual([]);
  });

  it("sends only the current owner's entries", async () => {
    h.queue.setCurrentOwner('A:o1');
    fill(h, ['a']);
    h.queue.setCurrentOwner('B:o1');
    fill(h, ['b']);
    await createFlusher(h.deps).flushQueue();
    expect(h.sent).toEqual(['b']);
    expect(ids(h)).toEqual(['a']);
  });

  it('runs one flush at a time and sends entries queued during the pass', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const send = h.deps.send;
    h.deps.send = async (entry, body) => {
      if (entry.client_id === 'a') await gate;
      return send(entry, body);
    };
    const flusher = createFlusher(h.deps);
    fill(h, ['a']);
    const first = flusher.flushQueue();
    expect(h.status.get().status).toBe('syncing');
    await flusher.flushQueue();
    fill(h, ['b']);
    release();
    await first;
    expect(h.sent).toEqual(['a', 'b']);
    expect(ids(h)).toEqual([]);
    expect(h.status.get()).toEqual({ status: 'idle' });
  });
});

describe('retry by itself', () => {
  let h: Harness;
  /** Answers given in turn to each send of an entry; the last one stays. */
  let script: Record<string, Answer[]>;

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    h = harness();
    script = {};
    const send = h.deps.send;
    h.deps.send = async (entry, body) => {
      const answers = script[entry.client_id];
      if (answers && answers.length > 1) h.answers[entry.client_id] = answers.shift()!;
      else if (answers) h.answers[entry.client_id] = answers[0];
      return send(entry, body);
    };
  });
  afterEach(() => vi.useRealTimers());

  it.each<[string, number, number[]]>([
    // random → the waits before retries 1..7 (half of the doubling figure up to the whole of it)
    ['the lowest draw', 0, [500, 1_000, 2_000, 4_000, 8_000, 15_000, 15_000]],
    ['the highest draw', 0.999_999, [1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000]],
  ])('waits 1 s doubling to 30 s, with jitter: %s', (_name, draw, waits) => {
    expect(waits.map((_, i) => backoffDelayMs(i + 1, () => draw))).toEqual(waits);
  });

  it('sends again after each transient failure without being asked, until the service answers', async () => {
    h.deps.random = () => 0;
    script = { a: ['network', '503', 'busy', 'ok'] };
    fill(h, ['a', 'b']);
    const flusher = createFlusher(h.deps);
    await flusher.flushQueue();
    expect(h.sent).toEqual(['a']);
    expect(flusher.retryPlanned()).toBe(true);
    // Retries after 500, 1 000 and 2 000 ms, never earlier; the last one also sends b.
    for (const [wait, before, after] of [[500, 1, 2], [1_000, 2, 3], [2_000, 3, 5]] as const) {
      await vi.advanceTimersByTimeAsync(wait - 1);
      expect(h.sent).toHaveLength(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(h.sent).toHaveLength(after);
    }
    expect(h.sent).toEqual(['a', 'a', 'a', 'a', 'b']);
    expect(ids(h)).toEqual([]);
    expect(h.status.get()).toEqual({ status: 'idle' });
    expect(flusher.retryPlanned()).toBe(false);
    expect(h.queue.all()).toEqual([]);
  });

  it.each<[string, Answer, boolean]>([
    ['a network failure', 'network', true],
    ['a server error', '503', true],
    ['a key still being processed', 'busy', true],
    ['a refusal', 'refuse', false],
    ['an ended session', '401', false],
  ])('%s plans a retry: %s', async (_name, answer, retried) => {
    script = { a: [answer] };
    fill(h, ['a']);
    const flusher = createFlusher(h.deps);
    await flusher.flushQueue();
    expect(flusher.retryPlanned()).toBe(retried);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.sent.length > 1).toBe(retried);
  });

  it('plans nothing offline, and a flush asked for replaces the planned one', async () => {
    h.deps.random = () => 0;
    script = { a: ['network', 'network', 'ok'] };
    fill(h, ['a']);
    const flusher = createFlusher(h.deps);
    await flusher.flushQueue();
    await flusher.flushQueue(); // asked (the indicator's button): runs now, the next wait doubles
    expect(h.sent).toEqual(['a', 'a']);
    h.online = false;
    await vi.advanceTimersByTimeAsync(1_000);
    expect(h.sent).toEqual(['a', 'a']);
    expect(flusher.retryPlanned()).toBe(false);
    h.online = true;
    await flusher.flushQueue();
    expect(h.sent).toEqual(['a', 'a', 'a']);
    expect(ids(h)).toEqual([]);
  });

  it('a followed entry learns its answer, its refusal, or that it stays queued', async () => {
    fill(h, ['a', 'b', 'c']);
    script = { b: ['refuse'], c: ['network'] };
    const flusher = createFlusher(h.deps);
    const [a, b, c] = ['a', 'b', 'c'].map((id) => flusher.track(id).outcome.catch((err: unknown) => err));
    await flusher.flushQueue();
    expect(await a).toEqual({ status: 'sent', response: { ok: true } });
    expect(await b).toMatchObject({ status: 422, message: 'Date invalide' });
    expect(await c).toEqual({ status: 'queued' });
    // The refusal went to its caller, so the status shows the failure that stopped the flush.
    expect(h.status.get()).toEqual({ status: 'error', message: 'Failed to fetch' });
  });
});
