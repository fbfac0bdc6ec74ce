// POST /api/logbook-entries/{entryId}/sign with the signer's own password, asked again. Sent
// directly and never queued: the password lives only in the dialog and this one request.
import { apiFetch } from '../../core/api/api-fetch';
import { refreshLogbook } from './get-logbook-days';

export async function signLogbookDay(boatId: string, entryId: string, password: string): Promise<void> {
  try {
    await apiFetch(`/api/logbook-entries/${encodeURIComponent(entryId)}/sign`, { method: 'POST', body: { password } });
  } finally {
    await refreshLogbook(boatId);
  }
}
