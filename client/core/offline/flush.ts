// Replays the visible queue entries, strictly one after another in queue order, each with its
// client_id as Idempotency-Key. One flush at a time.
//
// Outcomes per entry: sent → removed; 401 → kept, status "error" (session expired), stop;
// another refusal by the service → dropped, its message kept, next entry; a failure to reach the
// service, or a transient answer (5xx, 408, 429, an error page, a replay of a key still being
// processed) → kept, status "error", stop: such answers say "later", not "no". Entries queued while a pass runs are sent by a further
// pass of the same flush. A flush that dropped refused writes ends in "error" with the last
// refusal's message, so the user learns that a write was refused.
import { ApiError, isTransientApiError } from '../api/api-error';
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
}

export interface Flusher {
  flushQueue(): Promise<void>;
  setAfterSync(callback: (() => void) | null): void;
  isRunning(): boolean;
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

type EntryOutcome = 'sent' | 'dropped' | 'stop';

export function createFlusher(deps: FlushDeps): Flusher {
  let running = false;
  let afterSync: (() => void) | null = null;

  async function flushEntry(entry: QueueEntry, refusals: string[]): Promise<EntryOutcome> {
    const { queue, status } = deps;
    let refs: string[] = [];
    try {
      const resolved = await deps.resolvePhotos(entry.body);
      refs = resolved.refs;
      await deps.send(entry, resolved.body);
      await deps.deletePhotos(refs);
      queue.removeEntries([entry.client_id]);
      return 'sent';
    } catch (err) {
      if (err instanceof ApiError && err.status === 401) {
        queue.markAttempt(entry.client_id, err.message);
        status.set('error', i18n.t('sync.session_expired'));
        return 'stop';
      }
      if (err instanceof ApiError && !isTransientApiError(err)) {
        queue.markAttempt(entry.client_id, err.message);
        await deps.deletePhotos(refs);
        queue.removeEntries([entry.client_id]);
        refusals.push(refusalMessage(entry, err));
        return 'dropped';
      }
      const text = failureText(err);
      queue.markAttempt(entry.client_id, text || i18n.t('sync.network_error'));
      status.set('error', text || i18n.t('sync.error'));
      return 'stop';
    }
  }

  /** Runs passes until nothing new is visible; answers whether anything was sent or dropped. */
  async function run(): Promise<boolean> {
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
        if (outcome === 'stop') return progressed;
        progressed = true;
      }
    }
    const last = refusals.at(-1);
    if (last !== undefined) deps.status.set('error', last);
    else deps.status.set('idle');
    return progressed;
  }

  return {
    async flushQueue() {
      if (running || !deps.isOnline()) return;
      if (deps.queue.visible().length === 0) {
        deps.status.set('idle');
        return;
      }
      running = true;
      deps.status.set('syncing');
      let progressed = false;
      try {
        progressed = await run();
      } catch (err) {
        deps.status.set('error', failureText(err) || i18n.t('sync.error'));
      } finally {
        running = false;
        if (progressed) afterSync?.();
      }
    },
    setAfterSync(callback) {
      afterSync = callback;
    },
    isRunning: () => running,
  };
}
