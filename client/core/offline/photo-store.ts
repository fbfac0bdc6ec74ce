// Photos taken offline, kept in the IndexedDB database "halovarde-offline" (version 2, store
// "photos" keyed by `key`; the store "positions" is created empty for later use) and referred
// to from queued writes as "idb://<key>".
import i18n from '../i18n/i18n';
import { hasNativeUuid } from '../uuid';

export const IDB_PHOTO_PREFIX = 'idb://';
export const kPhotoDbName = 'halovarde-offline';
export const kPhotoDbVersion = 2;
const kPhotos = 'photos';
const kPositions = 'positions';

export interface PhotoRecord {
  key: string;
  filename: string;
  mime: string;
  dataBase64: string;
  created_at: string;
}

export type NewPhoto = Partial<Pick<PhotoRecord, 'filename' | 'created_at'>> & Pick<PhotoRecord, 'mime' | 'dataBase64'>;

export function isIdbPhotoRef(value: unknown): value is string {
  return typeof value === 'string' && value.startsWith(IDB_PHOTO_PREFIX);
}

/** The store key of a reference ("idb://k" → "k"); a bare key is answered as it is. */
export function photoKey(refOrKey: string): string {
  return isIdbPhotoRef(refOrKey) ? refOrKey.slice(IDB_PHOTO_PREFIX.length) : refOrKey;
}

function newPhotoKey(): string {
  if (hasNativeUuid()) return crypto.randomUUID();
  return `${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

let opening: Promise<IDBDatabase> | null = null;

function openDb(): Promise<IDBDatabase> {
  opening ??= new Promise<IDBDatabase>((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(kPhotoDbName, kPhotoDbVersion);
    } catch {
      reject(new Error(i18n.t('offline.idb_open_failed')));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(kPhotos)) db.createObjectStore(kPhotos, { keyPath: 'key' });
      if (!db.objectStoreNames.contains(kPositions)) db.createObjectStore(kPositions, { keyPath: 'id', autoIncrement: true });
    };
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => {
        db.close();
        opening = null;
      };
      resolve(db);
    };
    request.onerror = () => reject(new Error(i18n.t('offline.idb_open_failed')));
    request.onblocked = () => reject(new Error(i18n.t('offline.idb_open_failed')));
  }).catch((err: unknown) => {
    opening = null;
    throw err;
  });
  return opening;
}

async function withStore<T>(mode: IDBTransactionMode, run: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await openDb();
  return new Promise<T>((resolve, reject) => {
    const failed = () => reject(new Error(i18n.t('offline.idb_operation_failed')));
    try {
      const transaction = db.transaction(kPhotos, mode);
      const request = run(transaction.objectStore(kPhotos));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = failed;
      transaction.onabort = failed;
    } catch {
      failed();
    }
  });
}

/** Stores a photo and answers its reference "idb://<key>". */
export async function storePhoto(photo: NewPhoto): Promise<string> {
  const record: PhotoRecord = {
    key: newPhotoKey(),
    filename: photo.filename || 'photo.jpg',
    mime: photo.mime,
    dataBase64: photo.dataBase64,
    created_at: photo.created_at ?? new Date().toISOString(),
  };
  await withStore('readwrite', (store) => store.put(record));
  return IDB_PHOTO_PREFIX + record.key;
}

/** The record behind a reference or key; null when missing or when the database fails. */
export async function getPhoto(refOrKey: string): Promise<PhotoRecord | null> {
  try {
    const found = await withStore<PhotoRecord | undefined>('readonly', (store) => store.get(photoKey(refOrKey)));
    return found ?? null;
  } catch {
    return null;
  }
}

export async function deletePhoto(refOrKey: string): Promise<void> {
  try {
    await withStore('readwrite', (store) => store.delete(photoKey(refOrKey)));
  } catch {
    // a photo that cannot be deleted is left behind; nothing depends on its absence
  }
}

export function base64ToBlob(dataBase64: string, mime: string): Blob {
  const payload = dataBase64.includes(',') && dataBase64.startsWith('data:') ? dataBase64.split(',', 2)[1] : dataBase64;
  const binary = atob(payload);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type: mime });
}

/** A displayable local URL for the photo, or null when it is missing. */
export async function getPhotoObjectUrl(refOrKey: string): Promise<string | null> {
  const record = await getPhoto(refOrKey);
  if (!record) return null;
  try {
    return URL.createObjectURL(base64ToBlob(record.dataBase64, record.mime));
  } catch {
    return null;
  }
}
