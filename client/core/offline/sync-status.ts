// The sync status shown by the shell: "idle", "syncing" or "error" with an optional message.
// A queue that cannot be saved overrides "idle" and "error" with an error naming the storage problem, so a
// write that lives only in memory is never presented as safe.
import i18n from '../i18n/i18n';

export type SyncState = 'idle' | 'syncing' | 'error';

export interface SyncStatus {
  status: SyncState;
  message?: string;
}

export type SyncStatusListener = (status: SyncState, message?: string) => void;

export interface SyncStatusStore {
  get(): SyncStatus;
  set(status: SyncState, message?: string): void;
  setStorageProblem(failing: boolean): void;
  /** Calls the listener at once with the current status, then at every change. */
  subscribe(listener: SyncStatusListener): () => void;
}

export function createSyncStatus(): SyncStatusStore {
  let base: SyncStatus = { status: 'idle' };
  let storageProblem = false;
  let published: SyncStatus = base;
  const listeners = new Set<SyncStatusListener>();

  function effective(): SyncStatus {
    if (storageProblem && base.status !== 'syncing') return { status: 'error', message: i18n.t('sync.storage_failed') };
    return base;
  }

  function publish(): void {
    const next = effective();
    if (next.status === published.status && next.message === published.message) return;
    published = next;
    for (const listener of [...listeners]) listener(next.status, next.message);
  }

  return {
    get: () => published,
    set(status, message) {
      base = message === undefined ? { status } : { status, message };
      publish();
    },
    setStorageProblem(failing) {
      storageProblem = failing;
      publish();
    },
    subscribe(listener) {
      listeners.add(listener);
      listener(published.status, published.message);
      return () => listeners.delete(listener);
    },
  };
}
