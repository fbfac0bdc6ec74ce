// GET /api/voyages/next-reference: the reference the service proposes for a new voyage.
import { apiFetch } from '../../core/api/api-fetch';

/** Null when the service proposes none or does not answer. */
export async function nextReference(query: Record<string, string>): Promise<string | null> {
  try {
    return (await apiFetch<{ reference?: string }>('/api/voyages/next-reference', { query })).reference || null;
  } catch {
    return null;
  }
}
