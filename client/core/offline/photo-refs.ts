// Photo references inside a write's body: gathered, uploaded from the local photo store, and
// replaced by the uploaded addresses before the write is sent.
import { apiFetch } from '../api/api-fetch';
import { deletePhoto, getPhoto, isIdbPhotoRef, photoKey, type PhotoRecord } from './photo-store';

export const kPhotoUploadPath = '/api/uploads/photo-base64';

/** Every distinct "idb://" text anywhere in the value, in first-seen order. */
export function collectPhotoRefs(value: unknown, found: Set<string> = new Set()): string[] {
  if (isIdbPhotoRef(value)) found.add(value);
  else if (Array.isArray(value)) for (const item of value) collectPhotoRefs(item, found);
  else if (typeof value === 'object' && value !== null) for (const item of Object.values(value)) collectPhotoRefs(item, found);
  return [...found];
}

/** Marks a reference whose photo is gone, so that arrays drop it. */
const kMissing = Symbol('missing photo');

function replaceRefs(value: unknown, urls: ReadonlyMap<string, string | null>): unknown {
  if (isIdbPhotoRef(value)) return urls.get(value) ?? kMissing;
  if (Array.isArray(value)) {
    return value.map((item) => replaceRefs(item, urls)).filter((item) => item !== kMissing);
  }
  if (typeof value === 'object' && value !== null) {
    return Object.fromEntries(
      Object.entries(value).map(([key, item]) => {
        const replaced = replaceRefs(item, urls);
        return [key, replaced === kMissing ? null : replaced];
      }),
    );
  }
  return value;
}

/**
 * The body with each reference replaced by its URL; a reference without a URL is removed from
 * its array, or left null in its object. A body that is itself a lost reference becomes null.
 */
export function rebuildBody(body: unknown, urls: ReadonlyMap<string, string | null>): unknown {
  const rebuilt = replaceRefs(body, urls);
  return rebuilt === kMissing ? null : rebuilt;
}

export interface PhotoRefDeps {
  loadPhoto(ref: string): Promise<PhotoRecord | null>;
  upload(record: PhotoRecord): Promise<string | null>;
}

async function uploadPhoto(record: PhotoRecord): Promise<string | null> {
  const answer = await apiFetch<{ url?: unknown } | null>(kPhotoUploadPath, {
    method: 'POST',
    body: { filename: record.filename, mime: record.mime, dataBase64: record.dataBase64 },
    headers: { 'Idempotency-Key': record.key },
  });
  return typeof answer?.url === 'string' ? answer.url : null;
}

const defaultDeps: PhotoRefDeps = { loadPhoto: getPhoto, upload: uploadPhoto };

export interface ResolvedBody {
  body: unknown;
  /** The references found, for deleting their photos once the write is through. */
  refs: string[];
}

/** Uploads the photos a body refers to and answers the body to send. Upload failures propagate. */
export async function resolvePhotoRefs(body: unknown, deps: PhotoRefDeps = defaultDeps): Promise<ResolvedBody> {
  const refs = collectPhotoRefs(body);
  if (refs.length === 0) return { body, refs };
  const urls = new Map<string, string | null>();
  for (const ref of refs) {
    const record = await deps.loadPhoto(ref);
    urls.set(ref, record ? await deps.upload(record) : null);
  }
  return { body: rebuildBody(body, urls), refs };
}

export async function deletePhotos(refs: readonly string[]): Promise<void> {
  for (const ref of refs) await deletePhoto(photoKey(ref));
}
