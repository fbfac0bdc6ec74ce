// Moving files to and from the service: multipart uploads with progress, downloads, opening a
// file's bytes, generated PDFs, and saving bytes on the user's machine (the Downloads folder in
// the desktop host, a browser download elsewhere).
import i18n from '../i18n/i18n';
import { isDesktopHost, showInfoDialog, writeToDownloads } from '../host/bridge';
import { resolveApiUrl } from './api-base';
import { ApiError, decodeErrorValue, toApiError } from './api-error';
import { bearerHeaders } from './api-fetch';

export interface UploadOptions {
  onProgress?: (percent: number) => void;
  signal?: AbortSignal;
  headers?: Record<string, string>;
}

/** Every run of characters other than ASCII letters, digits, "_", ".", "-" and space becomes "_". */
export function cleanFileName(name: string): string {
  const cleaned = name.replace(/[^A-Za-z0-9_.\- ]+/g, '_').trim();
  return cleaned || 'document';
}

function parseJsonOrNull(text: string): unknown {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function uploadError(status: number, parsed: unknown): ApiError {
  const body = isObject(parsed) ? parsed.error : undefined;
  if (isObject(body) && typeof body.code === 'string') return toApiError(status, decodeErrorValue(parsed));
  return new ApiError(status, 'UPLOAD_FAILED', i18n.t('api.file_error.upload', { status }));
}

/**
 * POSTs form data by XMLHttpRequest, reporting upload progress in whole percent. Resolves with
 * the parsed JSON answer (null when empty or unparsable). No JSON type, no x- headers, no renewal.
 */
export async function uploadFile(path: string, form: FormData, options: UploadOptions = {}): Promise<unknown> {
  const url = await resolveApiUrl(path);
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', url, true);
    xhr.withCredentials = true;
    const headers = { ...bearerHeaders(url), ...options.headers };
    for (const [name, value] of Object.entries(headers)) xhr.setRequestHeader(name, value);
    xhr.upload.onprogress = (event) => {
      if (event.lengthComputable && event.total > 0) options.onProgress?.(Math.round((event.loaded / event.total) * 100));
    };
    xhr.onerror = () => reject(new Error(i18n.t('upload.network_error')));
    xhr.onabort = () => reject(new Error(i18n.t('upload.cancelled')));
    xhr.onload = () => {
      const parsed = parseJsonOrNull(xhr.responseText);
      if (xhr.status >= 200 && xhr.status < 300) resolve(parsed);
      else reject(uploadError(xhr.status, parsed));
    };
    options.signal?.addEventListener('abort', () => xhr.abort(), { once: true });
    xhr.send(form);
  });
}

type FileFailure = 'DOWNLOAD_FAILED' | 'OPEN_FAILED';
const kFailureText: Record<FileFailure, string> = {
  DOWNLOAD_FAILED: 'api.file_error.download',
  OPEN_FAILED: 'api.file_error.open',
};

export interface FileContent {
  bytes: Uint8Array;
  /** The media type the service gave ("application/octet-stream" when none). */
  mime: string;
}

async function fetchFile(path: string, failure: FileFailure): Promise<FileContent> {
  const url = await resolveApiUrl(path);
  const response = await fetch(url, { headers: bearerHeaders(url), credentials: 'include' });
  if (!response.ok) {
    throw new ApiError(response.status, failure, i18n.t(kFailureText[failure], { status: response.status }));
  }
  const bytes = new Uint8Array(await response.arrayBuffer());
  return { bytes, mime: response.headers.get('Content-Type') || 'application/octet-stream' };
}

/** The file's bytes, with their media type. */
export function openFile(path: string): Promise<FileContent> {
  return fetchFile(path, 'OPEN_FAILED');
}

/** Fetches a file and saves it under a cleaned version of the name. */
export async function downloadFile(path: string, fileName: string): Promise<void> {
  const file = await fetchFile(path, 'DOWNLOAD_FAILED');
  await saveFile(file.bytes, cleanFileName(fileName), file.mime);
}

/** POSTs a JSON body and answers the generated PDF's bytes. */
export async function postForPdf(path: string, body: unknown): Promise<Uint8Array> {
  const url = await resolveApiUrl(path);
  let response: Response;
  try {
    response = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...bearerHeaders(url) },
      body: JSON.stringify(body ?? {}),
      credentials: 'include',
    });
  } catch {
    throw new Error(i18n.t('api.network_error'));
  }
  const bytes = response.ok ? await response.arrayBuffer() : null;
  if (!bytes || bytes.byteLength === 0) {
    throw new ApiError(response.status, 'PDF_FAILED', i18n.t('api.file_error.pdf', { status: response.status }));
  }
  return new Uint8Array(bytes);
}

function browserDownload(bytes: Uint8Array, fileName: string, mime: string): void {
  const href = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mime }));
  const anchor = document.createElement('a');
  anchor.href = href;
  anchor.download = fileName;
  anchor.style.display = 'none';
  document.body.appendChild(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(href), 60_000);
}

/**
 * Saves bytes on the user's machine. In the desktop host: into the Downloads folder, then the
 * information dialog "Fichier enregistré". Elsewhere: a browser download.
 */
export async function saveFile(bytes: Uint8Array, fileName: string, mime = 'application/octet-stream'): Promise<void> {
  if (!isDesktopHost()) {
    browserDownload(bytes, fileName, mime);
    return;
  }
  await writeToDownloads(fileName, bytes);
  await showInfoDialog(i18n.t('files.saved_title'), i18n.t('files.saved_message', { name: fileName }));
}

export async function openAndSave(path: string, fileName: string): Promise<void> {
  const file = await openFile(path);
  await saveFile(file.bytes, fileName, file.mime);
}
