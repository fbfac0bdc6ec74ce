import { beforeEach, describe, expect, it } from 'vitest';
import { ApiError } from '../api/api-error';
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
