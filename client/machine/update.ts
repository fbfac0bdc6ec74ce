// Application update: which version is current, and inside the desktop host the download of the
// installer (with its detached signature beside it) into the temporary folder, then the host's
// `run_installer`, which checks the signature before anything runs, and the exit that lets the
// installer replace the program's files.
import { apiUrl, resolveApiUrl } from '../core/api/api-base';
import { platformName } from '../core/api/device';
import { bytesToBase64, invoke, isDesktopHost } from '../core/host/bridge';
import { CLIENT_VERSION } from '../core/config';

export interface LatestRelease {
  version: string;
  binary_url: string;
  signature_url?: string | null;
  binary_size_bytes?: number | null;
  changelog?: string | null;
}

export interface VersionAnswer {
  update_available: boolean;
  update_required: boolean;
  current_version?: string | null;
  latest?: LatestRelease | null;
}

export const kWriteBufferBytes = 8 * 1024 * 1024;
export const kExitDelayMs = 1_500;
export const kUpdateFolder = 'halovarde';

export async function checkVersion(doFetch: typeof fetch = fetch): Promise<VersionAnswer> {
  const query = `?platform=${platformName()}&channel=stable&current=${encodeURIComponent(CLIENT_VERSION)}`;
  const response = await doFetch((await resolveApiUrl('/api/app/version')) + query);
  if (!response.ok) throw new Error(`Check version failed: ${response.status}`);
  return (await response.json()) as VersionAnswer;
}

/** Only the path (and query) of a release address is used: files come from the data's origin. */
export function pathOf(url: string): string {
  const parsed = new URL(url, 'http://release.invalid');
  return parsed.pathname + parsed.search;
}

/** The installer's file name: the last segment of its path, else "Halovarde-update-<version>.exe". */
export function installerFileName(latest: LatestRelease): string {
  const segment = decodeURIComponent(new URL(latest.binary_url, 'http://release.invalid').pathname.split('/').pop() ?? '');
  const clean = segment.replace(/[\\/]/g, '_');
  return clean && clean !== '.' && clean !== '..' ? clean : `Halovarde-update-${latest.version}.exe`;
}

/** The file operations of the download (the host's facilities in the application). */
export interface UpdateFiles {
  tempDir(): Promise<string>;
  join(parts: string[]): Promise<string>;
  mkdir(path: string): Promise<void>;
  write(path: string, bytes: Uint8Array, append: boolean): Promise<void>;
}

export interface UpdateDeps {
  fetch: typeof fetch;
  resolveUrl(path: string): Promise<string>;
  files: UpdateFiles;
  runInstaller(path: string): Promise<void>;
  exit(): void;
  schedule(run: () => void, ms: number): void;
}

export const kHostFiles: UpdateFiles = {
  tempDir: () => invoke<string>('path.temp_dir'),
  join: (paths) => invoke<string>('path.join', { paths }),
  mkdir: async (path) => {
    await invoke('fs.mkdir', { path, recursive: true });
  },
  write: async (path, bytes, append) => {
    await invoke('fs.write_file', { path, data: bytesToBase64(bytes), append });
  },
};

export const kHostUpdateDeps: UpdateDeps = {
  fetch: (input, init) => fetch(input, init),
  resolveUrl: resolveApiUrl,
  files: kHostFiles,
  runInstaller: async (path) => {
    await invoke('run_installer', { path });
  },
  exit: () => void invoke('process.exit', { code: 0 }).catch(() => undefined),
  schedule: (run, ms) => void setTimeout(run, ms),
};

function concat(pieces: Uint8Array[], total: number): Uint8Array {
  const out = new Uint8Array(total);
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.length;
  }
  return out;
}

async function fetchOk(deps: UpdateDeps, url: string): Promise<Response> {
  const response = await deps.fetch(await deps.resolveUrl(pathOf(url)), { cache: 'no-store' });
  if (!response.ok) throw new Error(`Téléchargement échoué : HTTP ${response.status}`);
  return response;
}

/**
 * Streams the body into `path`, writing whenever 8 MiB are buffered and once at the end, and
 * reports min(99, percentage) after each piece when the size is known. Answers the bytes written.
 */
async function streamToFile(response: Response, path: string, expected: number, files: UpdateFiles, onProgress: (p: number) => void): Promise<number> {
  await files.write(path, new Uint8Array(0), false);
  if (!response.body) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    await files.write(path, bytes, true);
    return bytes.length;
  }
  const reader = response.body.getReader();
  let pieces: Uint8Array[] = [];
  let buffered = 0;
  let received = 0;
  const flush = async () => {
    if (buffered === 0) return;
    const bytes = concat(pieces, buffered);
    pieces = [];
    buffered = 0;
    await files.write(path, bytes, true);
  };
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    pieces.push(value);
    buffered += value.length;
    received += value.length;
    if (buffered >= kWriteBufferBytes) await flush();
    if (expected > 0) onProgress(Math.min(99, Math.round((received * 100) / expected)));
  }
  await flush();
  return received;
}

/** The installer and its signature written side by side; answers the installer's path and size. */
async function download(latest: LatestRelease, onProgress: (p: number) => void, deps: UpdateDeps): Promise<{ path: string; received: number }> {
  const response = await fetchOk(deps, latest.binary_url);
  const declared = Number(response.headers.get('content-length'));
  const expected = declared > 0 ? declared : latest.binary_size_bytes && latest.binary_size_bytes > 0 ? latest.binary_size_bytes : 0;
  const temp = await deps.files.tempDir();
  await deps.files.mkdir(await deps.files.join([temp, kUpdateFolder])).catch(() => undefined);
  const path = await deps.files.join([temp, kUpdateFolder, installerFileName(latest)]);
  const received = await streamToFile(response, path, expected, deps.files, onProgress);
  if (expected > 0 && received !== expected) throw new Error(`fichier incomplet (${received} octets sur ${expected})`);
  const signature = await fetchOk(deps, latest.signature_url || `${latest.binary_url}.sig`);
  await deps.files.write(`${path}.sig`, new Uint8Array(await signature.arrayBuffer()), false);
  onProgress(100);
  return { path, received };
}

function updateFailure(err: unknown): Error {
  const reason = err instanceof Error ? err.message : String(err);
  return new Error(`MAJ échouée : ${reason}. Téléchargement manuel possible : ${apiUrl('/api/app/install')}`);
}

/** Downloads and starts the installer; the process exits 1.5 s after the installer started. */
export async function downloadAndInstall(latest: LatestRelease, onProgress: (p: number) => void, deps: UpdateDeps = kHostUpdateDeps): Promise<void> {
  try {
    await deps.runInstaller((await download(latest, onProgress, deps)).path);
  } catch (err) {
    throw updateFailure(err);
  }
  deps.schedule(deps.exit, kExitDelayMs);
}

/** Files that keep nothing: a test download in a plain browser only counts the bytes. */
export const kDiscardFiles: UpdateFiles = {
  tempDir: async () => '',
  join: async (parts) => parts.join('/'),
  mkdir: async () => undefined,
  write: async () => undefined,
};

/**
 * The download of the diagnostics page: the same transfer and checks (into the temporary folder
 * inside the desktop host), but nothing is started. Answers the installer's size in bytes.
 */
export async function testDownload(latest: LatestRelease, onProgress: (p: number) => void, deps: UpdateDeps = isDesktopHost() ? kHostUpdateDeps : { ...kHostUpdateDeps, files: kDiscardFiles }): Promise<number> {
  try {
    return (await download(latest, onProgress, deps)).received;
  } catch (err) {
    throw updateFailure(err);
  }
}

/** Outside the desktop host the installer address is opened for the user instead. */
export function openInstallerPage(): void {
  window.open(apiUrl('/api/app/install'), '_blank', 'noopener');
}

export function canInstallInPlace(): boolean {
  return isDesktopHost();
}
