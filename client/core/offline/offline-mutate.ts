// offlineMutate: a write recorded on board. Sent at once when online (8-second limit); a
// refusal by the service is raised; any failure to reach the service, or a transient answer
// (isTransientApiError: 5xx, 429, ...), queues the write for replay under the same client_id, which the service uses as Idempotency-Key.
import { ApiError, isTransientApiError } from '../api/api-error';
import { randomUuid } from '../uuid';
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
  newId?: () => string;
}

/** Rejects with "network_timeout" when the promise is not settled within the limit. */
export function raceLimit<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error('network_timeout')), ms);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

export function createOfflineMutate(deps: OfflineMutateDeps) {
  return async function offlineMutate<T = unknown>(
    method: WriteMethod,
    path: string,
    body?: unknown,
    label?: string,
    optimistic?: () => void,
  ): Promise<OfflineMutateResult<T>> {
    const entry: NewEntry = { client_id: (deps.newId ?? randomUuid)(), method, path, body, label };
    optimistic?.();
    if (deps.isOnline()) {
      let refs: string[] = [];
      try {
        const resolved = await deps.resolvePhotos(body);
        refs = resolved.refs;
        const response = (await raceLimit(deps.send(entry, resolved.body), kDirectSendLimitMs)) as T;
        await deps.deletePhotos(refs);
        return { status: 'sent', response };
      } catch (err) {
        if (err instanceof ApiError && !isTransientApiError(err)) {
          await deps.deletePhotos(refs);
          throw err;
        }
      }
    }
    deps.queue.enqueue(entry);
    void deps.flushQueue();
    return { status: 'queued' };
  };
}
