// offlineMutate: a write recorded on board. Online writes keep the order in which they were made,
// behind the writes still queued:
// - offline: the write is queued (client_id = Idempotency-Key of every attempt) and "queued";
// - online with the queue empty: sent at once; a refusal by the service is raised; a failure to
//   reach the service, a transient answer (isTransientApiError: 5xx, 429, ...) or no answer
//   within 8 seconds queues the write for replay under the same client_id;
// - online with writes still queued: the write is queued behind them and the flush started; the
//   call follows it for the rest of the 8 seconds, answering "sent" with the response, raising
//   a refusal, or answering "queued" once the flush stops before it.
// Online writes are taken one at a time in call order, so a write never overtakes one made
// before it while that one is still on its way.
// A write may give the body to keep when it ends up queued (`queuedBody`), when a replay later
// must say more than a live send (the instant the user chose rather than the service's time).
import { ApiError, isTransientApiError } from '../api/api-error';
import { randomUuid } from '../uuid';
import type { Tracked, TrackedOutcome } from './flush';
import type { ResolvedBody } from './photo-refs';
import type { NewEntry, QueueStore, WriteMethod } from './queue';

export const kDirectSendLimitMs = 8_000;

export type OfflineMutateResult<T> = { status: 'sent'; response: T } | { status: 'queued' };

export interface OfflineMutateDeps {
  queue: QueueStore;
  isOnline(): boolean;
  resolvePhotos(body: unknown): Promise<ResolvedBody>;
  deletePhotos(refs: readonly string[]): Promise<void>;
  send(entry: NewEntry, body: unknown): Promise<unknown>;
  flushQueue(): Promise<void>;
  /** Follows a queued entry through the flush (Flusher.track). */
  track(clientId: string): Tracked;
  newId?: () => string;
}

const kTimedOut = Symbol('timed out');

interface Deadline {
  reached: Promise<typeof kTimedOut>;
  clear(): void;
}

function deadlineAfter(ms: number): Deadline {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const reached = new Promise<typeof kTimedOut>((resolve) => {
    timer = setTimeout(() => resolve(kTimedOut), ms);
  });
  return { reached, clear: () => clearTimeout(timer) };
}

/** Rejects with "network_timeout" when the promise is not settled within the limit. */
export function raceLimit<T>(work: Promise<T>, ms: number): Promise<T> {
  const deadline = deadlineAfter(ms);
  return Promise.race([work, deadline.reached])
    .then((value) => {
      if (value === kTimedOut) throw new Error('network_timeout');
      return value as T;
    })
    .finally(() => deadline.clear());
}

export function createOfflineMutate(deps: OfflineMutateDeps) {
  // Settled when the previous online write has been sent, refused or queued.
  let lane: Promise<void> = Promise.resolve();

  function enqueue(entry: NewEntry): void {
    deps.queue.enqueue(entry);
    void deps.flushQueue();
  }

  async function behindQueue(entry: NewEntry, deadline: Deadline): Promise<TrackedOutcome> {
    const tracked = deps.track(entry.client_id);
    enqueue(entry);
    try {
      const outcome = await Promise.race([tracked.outcome, deadline.reached]);
      return outcome === kTimedOut ? { status: 'queued' } : outcome;
    } finally {
      tracked.release();
    }
  }

  async function direct(entry: NewEntry, body: unknown, deadline: Deadline): Promise<TrackedOutcome> {
    let refs: string[] = [];
    try {
      const resolved = await deps.resolvePhotos(body);
      refs = resolved.refs;
      const response = await Promise.race([deps.send(entry, resolved.body), deadline.reached]);
      if (response === kTimedOut) throw new Error('network_timeout');
      await deps.deletePhotos(refs);
      return { status: 'sent', response };
    } catch (err) {
      if (err instanceof ApiError && !isTransientApiError(err)) {
        await deps.deletePhotos(refs);
        throw err;
      }
    }
    enqueue(entry);
    return { status: 'queued' };
  }

  async function online(entry: NewEntry, body: unknown, turn: Promise<void>, done: () => void): Promise<TrackedOutcome> {
    const deadline = deadlineAfter(kDirectSendLimitMs);
    try {
      await turn;
      if (deps.queue.visible().length === 0) return await direct(entry, body, deadline);
      // Queued behind the others: the next online write may be decided at once.
      const outcome = behindQueue(entry, deadline);
      done();
      return await outcome;
    } finally {
      deadline.clear();
      done();
    }
  }

  return async function offlineMutate<T = unknown>(
    method: WriteMethod,
    path: string,
    body?: unknown,
    label?: string,
    optimistic?: () => void,
    queuedBody: unknown = body,
  ): Promise<OfflineMutateResult<T>> {
    const entry: NewEntry = { client_id: (deps.newId ?? randomUuid)(), method, path, body: queuedBody, label };
    optimistic?.();
    if (!deps.isOnline()) {
      enqueue(entry);
      return { status: 'queued' };
    }
    const turn = lane;
    let done!: () => void;
    lane = new Promise<void>((resolve) => (done = resolve));
    return (await online(entry, body, turn, done)) as OfflineMutateResult<T>;
  };
}
