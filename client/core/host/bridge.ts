// Page side of the desktop host's bridge. Inside the host the page finds
// `window.__HALOVARDE__.invoke(name, args)`, which answers a promise with the command's JSON
// result or rejects with the host's error text. Outside the host (a plain browser) the object is
// absent and every call here rejects with kNotInHost.
//
// Facility names are kept in kHostFacility, the one place to align with the host.

export interface HostBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** The service the host was told to use (its --service-origin, environment or build setting). */
  serviceOrigin?: unknown;
}

declare global {
  interface Window {
    __HALOVARDE__?: HostBridge;
  }
}

export const kNotInHost = 'not running inside the desktop host';

/** Names of the shell facilities the client calls (see ARCHITECTURE.md, "Desktop bridge"). */
export const kHostFacility = {
  downloadDir: 'path.download_dir',
  joinPath: 'path.join',
  writeFile: 'fs.write_file',
  messageDialog: 'dialog.message',
  storeGet: 'store.get',
  storeSet: 'store.set',
  storeDelete: 'store.delete',
  storeSave: 'store.save',
  appVersion: 'app.version',
  secureGet: 'secure.get',
  secureSet: 'secure.set',
  secureDelete: 'secure.delete',
} as const;

function bridge(): HostBridge | null {
  if (typeof window === 'undefined') return null;
  const candidate = window.__HALOVARDE__;
  return candidate && typeof candidate.invoke === 'function' ? candidate : null;
}

/** True when the page runs inside the desktop host (its bridge object is present). */
export function isDesktopHost(): boolean {
  return bridge() !== null;
}

/** The service origin the desktop host gives the page, or null (a browser, or a host that gives none). */
export function hostServiceOrigin(): string | null {
  const origin = bridge()?.serviceOrigin;
  return typeof origin === 'string' && origin !== '' ? origin : null;
}

/** Calls a host command or facility. Rejections carry the host's text as an Error message. */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = bridge();
  if (!host) throw new Error(kNotInHost);
  try {
    return (await host.invoke(name, args)) as T;
  } catch (err) {
    throw err instanceof Error ? err : new Error(typeof err === 'string' ? err : JSON.stringify(err));
  }
}

/** Base64 of raw bytes, in chunks so large files do not overflow the argument list. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

/** Writes bytes into the user's Downloads folder under `name`; answers the full path written. */
export async function writeToDownloads(name: string, bytes: Uint8Array): Promise<string> {
  const folder = await invoke<string>(kHostFacility.downloadDir);
  const path = await invoke<string>(kHostFacility.joinPath, { paths: [folder, name] });
  await invoke(kHostFacility.writeFile, { path, data: bytesToBase64(bytes) });
  return path;
}

/**
 * Shows the host's native information dialog and resolves when it is dismissed. A host without
 * a dialog facility gets the web view's own alert, which the window shell shows natively.
 */
export async function showInfoDialog(title: string, message: string): Promise<void> {
  try {
    await invoke(kHostFacility.messageDialog, { title, message, kind: 'info' });
  } catch (err) {
    if (!String((err as Error).message).includes('not found')) throw err;
    window.alert(`${title}\n\n${message}`);
  }
}

/** The host's key-value store files (such as "machine.json"); every change is saved at once. */
export const hostStore = {
  get<T = unknown>(file: string, key: string): Promise<T | null> {
    return invoke<T | null>(kHostFacility.storeGet, { path: file, key });
  },
  async set(file: string, key: string, value: unknown): Promise<void> {
    await invoke(kHostFacility.storeSet, { path: file, key, value });
    await invoke(kHostFacility.storeSave, { path: file });
  },
  async delete(file: string, key: string): Promise<void> {
    await invoke(kHostFacility.storeDelete, { path: file, key });
    await invoke(kHostFacility.storeSave, { path: file });
  },
};

export function hostAppVersion(): Promise<string> {
  return invoke<string>(kHostFacility.appVersion);
}

/**
 * The host's protected store (the platform keyring, encrypted for the signed-in account): the
 * only place where session tokens are kept across runs. Values are texts.
 */
export const protectedStore = {
  get(key: string): Promise<string | null> {
    return invoke<string | null>(kHostFacility.secureGet, { key });
  },
  async set(key: string, value: string): Promise<void> {
    await invoke(kHostFacility.secureSet, { key, value });
  },
  async delete(key: string): Promise<void> {
    await invoke(kHostFacility.secureDelete, { key });
  },
};
