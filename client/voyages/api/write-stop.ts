// POST, PATCH, DELETE /api/voyages/:id/stops[/:stopId] and PUT …/stops/reorder, through the
// offline queue (a write that cannot be sent now is kept and sent later).
import { offlineMutate } from '../../core/offline/offline';

export type StopWrite =
  | { kind: 'create'; body: Record<string, unknown> }
  | { kind: 'update'; stopId: string; body: Record<string, unknown> }
  | { kind: 'delete'; stopId: string }
  | { kind: 'reorder'; stopIds: string[] };

/** The caller refreshes the itinerary after (see `refreshAfterStopWrite`). */
export function writeStop(voyageId: string, write: StopWrite): Promise<unknown> {
  const base = `/api/voyages/${encodeURIComponent(voyageId)}/stops`;
  switch (write.kind) {
    case 'create': return offlineMutate('POST', base, write.body, 'Ajout escale');
    case 'update': return offlineMutate('PATCH', `${base}/${encodeURIComponent(write.stopId)}`, write.body, 'Escale (modif.)');
    case 'delete': return offlineMutate('DELETE', `${base}/${encodeURIComponent(write.stopId)}`, undefined, 'Suppression escale');
    case 'reorder': return offlineMutate('PUT', `${base}/reorder`, { stopIds: write.stopIds }, 'Réordonnancement escales');
  }
}

/**
 * Records the draft stops of a just-created voyage, in order, each with its own id. Answers the
 * drafts the service refused, each with its error, so none is dropped silently.
 */
export async function postDraftStops<D extends { body: Record<string, unknown> }>(
  voyageId: string,
  drafts: readonly D[],
): Promise<{ draft: D; error: unknown }[]> {
  const refused: { draft: D; error: unknown }[] = [];
  for (const draft of drafts) {
    try {
      await writeStop(voyageId, { kind: 'create', body: draft.body });
    } catch (error) {
      refused.push({ draft, error });
    }
  }
  return refused;
}
