// DELETE /api/boats/:id. The session is read again: the user's boats may have changed.
import { apiFetch } from '../../core/api/api-fetch';
import { session } from '../../core/session/session';
import { refetchBoats } from './refetch-boats';

export async function deleteBoat(boatId: string): Promise<void> {
  await apiFetch(`/api/boats/${encodeURIComponent(boatId)}`, { method: 'DELETE' });
  await Promise.all([refetchBoats(), session.fetchMe()]);
}
