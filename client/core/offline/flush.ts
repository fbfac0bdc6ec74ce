// Replays the visible queue entries, strictly one after another in queue order, each with its
// client_id as Idempotency-Key. One flush at a time.
//
// Outcomes per entry: sent → removed; 401 → kept, status "error" (session expired), stop;
// another refusal by the service → dropped, its message kept, next entry; a failure to reach the
// service, or a transient answer (5xx, 408, 429, an error page, a replay of a key still being
// processed) → kept, status "error", stop: such answers say "later", not "no". Entries queued while a pass runs are sent by a further
// pass of the same flush. A flush that dropped refused writes ends in "error" with the last
// refusal's message, so the user learns that a write was refused.
//
// A flush stopped by a transient failure while the page is online plans the next one by itself
// (backoffDelayMs: 1 s doubling to 30 s, with jitter); the count of failures in a row goes back
// to zero as soon as an entry is sent or refused. Any call of flushQueue runs at once and
// replaces the planned one. Offline nothing is planned: coming back online flushes.
//
// A caller may follow one entry (track): it learns the service's answer when the entry is sent,
// gets the refusal raised instead of shown in the status, or learns that the entry stays queued.
import { ApiError, isTransientApiError } from '../api/api-error';
import { backoffDelayMs } from '../api/backoff';
import i18n from '../i18n/i18n';
import type { QueueEntry, QueueStore } from './queue';
import type { ResolvedBody } from './photo-refs';
import type { SyncStatusStore } from './sync-status';

export interface FlushDeps {
  queue: QueueStore;
  status: SyncStatusStore;
  isOnline(): boolean;
  resolvePhotos(body: unknown): Promise<ResolvedBody>;
  deletePhotos(refs: readonly string[]): Promise<void>;
  send(entry: QueueEntry, body: unknown): Promise<unknown>;
  /** Runs the callback after `ms`; answers the function that cancels it (default: setTimeout). */
  schedule?(callback: () => void, ms: number): () => void;
  random?: () => number;
}

export type TrackedOutcome = { status: 'sent'; response: unknown } | { status: 'queued' };

export interface Tracked {
  /** Resolves when sent or left queued by a flush; rejects with the ApiError of a refusal. */
  outcome: Promise<TrackedOutcome>;
  /** Stops following: a later refusal is shown in the sync status again. */
  release(): void;
}

export interface Flusher {
  flushQueue(): Promise<void>;
  setAfterSync(callback: (() => void) | null): void;
  isRunning(): boolean;
  /** True while a flush is planned after a transient failure. */
  retryPlanned(): boolean;
  track(clientId: string): Tracked;
}

export function failureText(err: unknown): string {
  if (err instanceof Error) return err.message;
  return typeof err === 'string' ? err : '';
}

export function refusalMessage(entry: QueueEntry, err: ApiError): string {
  return entry.label
    ? i18n.t('sync.refused_labelled', { label: entry.label, message: err.message })
    : i18n.t('sync.refused', { message: err.message });
}

type EntryOutcome = 'sent' | 'dropped' | 'expired' | 'transient';

interface Follower {
  resolve(outcome: TrackedOutcome): void;
  reject(err: unknown): void;
}

const defaultSchedule = (callback: () => void, ms: number) => {
  const timer = setTimeout(callback, ms);
  return () => clearTimeout(timer);
};

export function createFlusher(deps: FlushDeps): Flusher {
  const schedule = deps.schedule ?? defaultSchedule;
  const followers = new Map<string, Follower>();
  let running = false;
  let afterSync: (() => void) | null = null;
  let failuresInRow = 0;
  let cancelPlanned: (() => void) | null = null;

  function settleAllQueued(): void {
    for (const follower of followers.values()) follower.resolve({ status: 'queued' });
    followers.clear();
  }

  function settle(clientId: string, settleWith: (follower: Follower) => void): boolean {
    const follower = followers.get(clientId);
    if (!follower) return false;
    followers.delete(clientId);
    settleWith(follower);
    return true;
  }

  async function flushEntry(entry: QueueEntry, refusals: string[]): Promise<EntryOutcome> {
    const { queue, status } = deps;
    let refs: string[] = [];
    try {
      const resolved = await deps.resolvePhotos(entry.body);
      refs = resolved.refs;
      const response = await deps.send(entry, resolved.body);
      await deps.deletePhotos(refs);
      queue.removeEntries([entry.client_id]);
      settle(entry.client_id, (f) => f.resolve({ status: 'sent', response }));
      return 'sent';
    } catch (err) {
      if (err instanceof ApiError && err.status === 401) {
        queue.markAttempt(entry.client_id, err.message);
        status.set('error', i18n.t('sync.session_expired'));
        return 'expired';
      }
      if (err instanceof ApiError && !isTransientApiError(err)) {
        queue.markAttempt(entry.client_id, err.message);
        await deps.deletePhotos(refs);
        queue.removeEntries([entry.client_id]);
        if (!settle(entry.client_id, (f) => f.reject(err))) refusals.push(refusalMessage(entry, err));
        return 'dropped';
      }
      const text = failureText(err);
      queue.markAttempt(entry.client_id, text || i18n.t('sync.network_error'));
      status.set('error', text || i18n.t('sync.error'));
      return 'transient';
    }
  }

  interface RunResult {
    progressed: boolean;
    stoppedBy: 'expired' | 'transient' | null;
  }

  /** Runs passes until nothing new is visible or an entry stops the flush. */
  async function run(): Promise<RunResult> {
    const tried = new Set<string>();
    const refusals: string[] = [];
    let progressed = false;
    for (;;) {
      const batch = deps.queue.visible().filter((entry) => !tried.has(entry.client_id));
      if (batch.length === 0) break;
      for (const entry of batch) {
        if (!deps.queue.visible().some((e) => e.client_id === entry.client_id)) continue;
        tried.add(entry.client_id);
        const outcome = await flushEntry(entry, refusals);
        if (outcome === 'expired' || outcome === 'transient') return { progressed, stoppedBy: outcome };
        progressed = true;
        failuresInRow = 0;
      }
    }
    const last = refusals.at(-1);
    if (last !== undefined) deps.status.set('error', last);
    else deps.status.set('idle');
    return { progressed, stoppedBy: null };
  }

  function planRetry(): void {
    failuresInRow += 1;
    cancelPlanned = schedule(() => {
      cancelPlanned = null;
      void flusher.flushQueue();
    }, backoffDelayMs(failuresInRow, deps.random));
  }

  const flusher: Flusher = {
    async flushQueue() {
      if (running) return;
      cancelPlanned?.();
      cancelPlanned = null;
      if (!deps.isOnline()) {
        settleAllQueued();
        return;
      }
      if (deps.queue.visible().length === 0) {
        failuresInRow = 0;
        deps.status.set('idle');
        settleAllQueued();
        return;
      }
      running = true;
      deps.status.set('syncing');
      let result: RunResult = { progressed: false, stoppedBy: 'transient' };
      try {
        result = await run();
      } catch (err) {
        deps.status.set('error', failureText(err) || i18n.t('sync.error'));
      } finally {
        running = false;
        settleAllQueued();
        if (result.progressed) afterSync?.();
      }
      if (result.stoppedBy === 'transient' && deps.isOnline()) planRetry();
    },
    setAfterSync(callback) {
      afterSync = callback;
    },
    isRunning: () => running,
    retryPlanned: () => cancelPlanned !== null,
    track(clientId) {
      const outcome = new Promise<TrackedOutcome>((resolve, reject) => followers.set(clientId, { resolve, reject }));
      return { outcome, release: () => void followers.delete(clientId) };
    },
  };
  return flusher;
}
