// POST /api/boats/:id/photos, a multipart upload with its progress. The boat's photos are read
// again after.
import { uploadFile } from '../../core/api/files';
import { invalidate } from '../../core/api/invalidate';
import { photosQueryOptions } from './get-photos';

export async function uploadPhoto(boatId: string, file: File, onProgress: (percent: number) => void): Promise<void> {
  const form = new FormData();
  form.append('file', file);
  await uploadFile(`/api/boats/${encodeURIComponent(boatId)}/photos`, form, { onProgress });
  await invalidate(photosQueryOptions(boatId).queryKey);
}
