// Local storage that never throws: every failure (no storage, quota, privacy mode) is swallowed
// and reported as "nothing read" or "not written", so the client works without persistence.

/** The page's local storage, or null where it cannot be used. */
export function localStore(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function readItem(key: string): string | null {
  try {
    return localStore()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores the value; answers false when the storage refused it. */
export function writeItem(key: string, value: string): boolean {
  const store = localStore();
  if (!store) return false;
  try {
    store.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeItem(key: string): void {
  try {
    localStore()?.removeItem(key);
  } catch {
    // tolerated: nothing to remove from an unusable storage
  }
}

/** The parsed JSON under the key, or null when absent or unreadable. */
export function readJson(key: string): unknown {
  const text = readItem(key);
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}
