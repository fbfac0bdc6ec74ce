// The durable queue of writes waiting for the service, kept under "halovarde_sync_queue_v2".
//
// The queue held in memory is the authority: it is read from storage once at start and saved
// after every change. When a save fails the entries stay in memory, the next change retries the
// save, and storageFailed() reports the problem (the sync status shows it) until a save succeeds.
// Entries belong to the user and organisation that queued them; only entries without an owner or
// with the current owner are visible (counted, shown and sent).
import { localStore } from '../storage';

export const kSyncQueueKey = 'halovarde_sync_queue_v2';

export type WriteMethod = 'POST' | 'PUT' | 'PATCH' | 'DELETE';

export interface QueueEntry {
  client_id: string;
  method: WriteMethod;
  path: string;
  body?: unknown;
  label?: string;
  created_at: string;
  attempts: number;
  last_error?: string;
  owner?: string;
}

export type NewEntry = Pick<QueueEntry, 'client_id' | 'method' | 'path' | 'body' | 'label'>;

export interface QueueStore {
  /** Every entry in arrival order, visible or not. */
  all(): readonly QueueEntry[];
  visible(): QueueEntry[];
  pendingCount(): number;
  enqueue(entry: NewEntry): QueueEntry;
  removeEntries(clientIds: readonly string[]): void;
  markAttempt(clientId: string, error: string): void;
  currentOwner(): string | null;
  /** Sets the signed-in owner; ownerless entries are given it when it is a user. */
  setCurrentOwner(owner: string | null): void;
  /** Reloads after another page changed the stored queue. */
  reloadFromStorage(): void;
  /** True while the latest save did not reach storage. */
  storageFailed(): boolean;
  /** Saves again when the latest save failed (called on a timer, besides every change). */
  retrySave(): void;
  /** Called after every change of the entries, the owner or the storage health. */
  subscribe(listener: () => void): () => void;
}

/** The owner text of a user: "<userId>:<organizationId>", or null unless both are present. */
export function ownerOf(userId: string | null | undefined, organizationId: string | null | undefined): string | null {
  return userId && organizationId ? `${userId}:${organizationId}` : null;
}

function isEntry(value: unknown): value is QueueEntry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Partial<QueueEntry>;
  return typeof entry.client_id === 'string' && typeof entry.method === 'string' && typeof entry.path === 'string';
}

/** The entries of a stored value; anything unreadable counts as an empty queue. */
export function parseQueue(text: string | null): QueueEntry[] {
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
  } catch {
    return [];
  }
}

export function isVisibleTo(entry: QueueEntry, owner: string | null): boolean {
  return !entry.owner || entry.owner === owner;
}

export function createQueueStore(storage: () => Storage | null = localStore, now: () => Date = () => new Date()): QueueStore {
  const listeners = new Set<() => void>();
  let owner: string | null = null;
  let failed = false;
  let entries: QueueEntry[] = read();

  function read(): QueueEntry[] {
    try {
      return parseQueue(storage()?.getItem(kSyncQueueKey) ?? null);
    } catch {
      return [];
    }
  }

  function save(): void {
    try {
      const store = storage();
      if (!store) throw new Error('no local storage');
      store.setItem(kSyncQueueKey, JSON.stringify(entries));
      failed = false;
    } catch {
      failed = true;
    }
  }

  function notify(): void {
    for (const listener of [...listeners]) {
      try {
        listener();
      } catch {
        // one listener's fault must not stop the others
      }
    }
  }

  function changed(): void {
    save();
    notify();
  }

  const store: QueueStore = {
    all: () => entries,
    visible: () => entries.filter((entry) => isVisibleTo(entry, owner)),
    pendingCount: () => store.visible().length,
    enqueue(entry) {
      const queued: QueueEntry = {
        client_id: entry.client_id,
        method: entry.method,
        path: entry.path,
        ...(entry.body === undefined ? {} : { body: entry.body }),
        ...(entry.label === undefined ? {} : { label: entry.label }),
        created_at: now().toISOString(),
        attempts: 0,
        ...(owner ? { owner } : {}),
      };
      entries = [...entries, queued];
      changed();
      return queued;
    },
    removeEntries(clientIds) {
      const gone = new Set(clientIds);
      const kept = entries.filter((entry) => !gone.has(entry.client_id));
      if (kept.length === entries.length) return;
      entries = kept;
      changed();
    },
    markAttempt(clientId, error) {
      entries = entries.map((entry) =>
        entry.client_id === clientId ? { ...entry, attempts: entry.attempts + 1, last_error: error } : entry,
      );
      changed();
    },
    currentOwner: () => owner,
    setCurrentOwner(next) {
      if (next === owner) return;
      owner = next;
      if (owner && entries.some((entry) => !entry.owner)) {
        entries = entries.map((entry) => (entry.owner ? entry : { ...entry, owner: owner! }));
        save();
      }
      notify();
    },
    reloadFromStorage() {
      const stored = read();
      if (failed) {
        // Keep what this page could not save yet; the idempotency key makes a repeat harmless.
        const known = new Set(stored.map((entry) => entry.client_id));
        entries = [...stored, ...entries.filter((entry) => !known.has(entry.client_id))];
        save();
      } else {
        entries = stored;
      }
      notify();
    },
    storageFailed: () => failed,
    retrySave() {
      if (!failed) return;
      save();
      if (!failed) notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return store;
}
