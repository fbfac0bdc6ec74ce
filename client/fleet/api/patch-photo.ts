// PATCH /api/boats/:id/photos/:photoId (caption, main photo). The boat's photos are read again after.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import { photosQueryOptions } from './get-photos';

export async function patchPhoto(boatId: string, photoId: string, body: Record<string, unknown>): Promise<void> {
  await apiFetch(`/api/boats/${encodeURIComponent(boatId)}/photos/${encodeURIComponent(photoId)}`, { method: 'PATCH', body });
  await invalidate(photosQueryOptions(boatId).queryKey);
}
