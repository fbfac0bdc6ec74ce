// The chart cache: the web view's database "halovarde-ienc" (version 1) with one store "pmtiles"
// keyed by `country`, each record `country`, `bytes` (the whole archive) and `saved_at`. A failed
// opening is remembered for the rest of the page: later openings fail the same way at once.

export const kChartDbName = 'halovarde-ienc';
export const kChartDbVersion = 1;
export const kChartStoreName = 'pmtiles';
export const kChartDbOpenFailed = 'Ouverture IndexedDB IENC échouée';

export interface ChartRecord {
  country: string;
  bytes: Uint8Array | ArrayBuffer;
  saved_at: string;
}

export interface ChartStore {
  read(country: string): Promise<Uint8Array | null>;
  /** Replaces the country's record. */
  write(country: string, bytes: Uint8Array, savedAt: string): Promise<void>;
}

function settle<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

function storeOver(db: IDBDatabase): ChartStore {
  return {
    async read(country) {
      const record = (await settle(db.transaction(kChartStoreName, 'readonly').objectStore(kChartStoreName).get(country))) as ChartRecord | undefined;
      if (!record?.bytes) return null;
      return record.bytes instanceof Uint8Array ? record.bytes : new Uint8Array(record.bytes);
    },
    async write(country, bytes, savedAt) {
      const transaction = db.transaction(kChartStoreName, 'readwrite');
      const record: ChartRecord = { country, bytes, saved_at: savedAt };
      transaction.objectStore(kChartStoreName).put(record);
      await new Promise<void>((resolve, reject) => {
        transaction.oncomplete = () => resolve();
        transaction.onerror = () => reject(transaction.error ?? new Error('IndexedDB write failed'));
        transaction.onabort = () => reject(transaction.error ?? new Error('IndexedDB write aborted'));
      });
    },
  };
}

/** Opens the chart cache with the given factory; the answer (or the failure) is kept by the caller. */
export function openChartStore(factory: IDBFactory | undefined = globalThis.indexedDB): Promise<ChartStore> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      if (!factory) throw new Error('no IndexedDB');
      request = factory.open(kChartDbName, kChartDbVersion);
    } catch {
      reject(new Error(kChartDbOpenFailed));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(kChartStoreName)) db.createObjectStore(kChartStoreName, { keyPath: 'country' });
    };
    request.onsuccess = () => resolve(storeOver(request.result));
    request.onerror = () => reject(new Error(kChartDbOpenFailed));
    request.onblocked = () => reject(new Error(kChartDbOpenFailed));
  });
}

/** The page's one opening of the chart cache, remembered whatever its outcome. */
export function rememberedOpening(open: () => Promise<ChartStore>): () => Promise<ChartStore> {
  let opening: Promise<ChartStore> | null = null;
  return () => (opening ??= open());
}
