// The page's offline machinery, wired once: the durable queue, the sync status, the online
// state, the flush, offlineMutate and the connectivity monitor. Screens import from here.
import { apiUrl } from '../api/api-base';
import { apiFetch, lastResponseAt } from '../api/api-fetch';
import { createConnectivity, kMonitorIntervalMs } from './connectivity';
import { createFlusher } from './flush';
import { createOfflineMutate } from './offline-mutate';
import { browserReportsOnline, createOnlineState, type OnlineListener } from './online-state';
import { deletePhotos, resolvePhotoRefs } from './photo-refs';
import { createQueueStore, kSyncQueueKey, ownerOf, type NewEntry } from './queue';
import { createSyncStatus, type SyncStatusListener } from './sync-status';

export { IDB_PHOTO_PREFIX, deletePhoto, getPhoto, getPhotoObjectUrl, isIdbPhotoRef, storePhoto } from './photo-store';
export type { QueueEntry, WriteMethod } from './queue';
export type { SyncState } from './sync-status';
export type { OfflineMutateResult } from './offline-mutate';
export { ownerOf };

const queue = createQueueStore();
const syncStatus = createSyncStatus();
const online = createOnlineState();

queue.subscribe(() => syncStatus.setStorageProblem(queue.storageFailed()));

function send(entry: Pick<NewEntry, 'client_id' | 'method' | 'path'>, body: unknown): Promise<unknown> {
  return apiFetch(entry.path, {
    method: entry.method,
    body,
    headers: { 'Idempotency-Key': entry.client_id },
  });
}

const flusher = createFlusher({
  queue,
  status: syncStatus,
  isOnline: online.get,
  resolvePhotos: (body) => resolvePhotoRefs(body),
  deletePhotos,
  send,
});

export const flushQueue = flusher.flushQueue;
export const setAfterSync = flusher.setAfterSync;

export const offlineMutate = createOfflineMutate({
  queue,
  isOnline: online.get,
  resolvePhotos: (body) => resolvePhotoRefs(body),
  deletePhotos,
  send,
  flushQueue,
  track: flusher.track,
});

const connectivity = createConnectivity({
  online,
  healthUrl: () => apiUrl('/health'),
  lastResponseAt,
  browserOnline: browserReportsOnline,
  onBackOnline: () => void flushQueue(),
});

export const checkConnectivity = connectivity.checkConnectivity;

export const enqueue = (entry: NewEntry) => queue.enqueue(entry);
export const removeEntries = (clientIds: readonly string[]) => queue.removeEntries(clientIds);
export const markAttempt = (clientId: string, error: string) => queue.markAttempt(clientId, error);
export const pendingCount = () => queue.pendingCount();
export const visibleEntries = () => queue.visible();

/** Called after every change of the queue or of the current owner. */
export function subscribeQueue(listener: () => void): () => void {
  return queue.subscribe(listener);
}

/** Set by the session store whenever the signed-in user changes (null when signed out). */
export function setQueueOwner(userId: string | null | undefined, organizationId: string | null | undefined): void {
  queue.setCurrentOwner(ownerOf(userId, organizationId));
}

export function subscribeSyncStatus(listener: SyncStatusListener): () => void {
  return syncStatus.subscribe(listener);
}

export function getSyncStatus() {
  return syncStatus.get();
}

export function subscribeOnline(listener: OnlineListener): () => void {
  return online.subscribe(listener);
}

export function isOnline(): boolean {
  return online.get();
}

let monitorStarted = false;

/** Starts the connectivity monitor; later calls do nothing. */
export function startConnectivityMonitor(): void {
  if (monitorStarted || typeof window === 'undefined') return;
  monitorStarted = true;
  window.addEventListener('online', () => void checkConnectivity());
  window.addEventListener('offline', () => {
    connectivity.setOnline(false);
    syncStatus.set('idle');
  });
  window.addEventListener('storage', (event) => {
    if (event.key === kSyncQueueKey) queue.reloadFromStorage();
  });
  queue.subscribe(() => {
    if (online.get()) void flushQueue();
  });
  setInterval(() => {
    queue.retrySave();
    void checkConnectivity();
  }, kMonitorIntervalMs);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') void checkConnectivity();
  });
  void checkConnectivity();
}
