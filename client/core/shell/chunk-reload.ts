// A page whose code fails to load (a new version replaced the files, a network hiccup) reloads
// the window once. A second failure within 15 seconds of the last reload is raised instead, so a
// page that cannot load shows the error rather than reloading for ever.

export const kChunkReloadKey = 'hv:last-chunk-reload';
export const kChunkReloadWindowMs = 15_000;

export interface ChunkReloadDeps {
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  reload(): void;
  now(): number;
}

function pageDeps(): ChunkReloadDeps {
  let storage: Storage | null = null;
  try {
    storage = sessionStorage;
  } catch {
    storage = null;
  }
  return { storage, reload: () => location.reload(), now: Date.now };
}

/** True when it reloaded (or asked to); false when the last reload is too recent. */
export function reloadOnce(deps: ChunkReloadDeps = pageDeps()): boolean {
  let last = Number.NaN;
  try {
    last = Number(deps.storage?.getItem(kChunkReloadKey));
  } catch {
    // unreadable: treated as never reloaded
  }
  const now = deps.now();
  if (Number.isFinite(last) && last > 0 && now - last < kChunkReloadWindowMs) return false;
  try {
    deps.storage?.setItem(kChunkReloadKey, String(now));
  } catch {
    // without storage the reload still happens once per page life
  }
  deps.reload();
  return true;
}

/** Wraps a page loader: a failed load reloads once, or rejects when that was just tried. */
export function withChunkReload<T>(load: () => Promise<T>, deps?: ChunkReloadDeps): () => Promise<T> {
  return () =>
    load().catch((err: unknown) => {
      if (reloadOnce(deps)) return new Promise<T>(() => undefined);
      throw err;
    });
}
