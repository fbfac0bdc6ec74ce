// POST, PATCH and DELETE /api/voyages/:id/events[/:eventId] through the offline queue. The change
// shows in the cached journal at once; whatever the outcome the journal, the voyage and the lock
// progress are read again, so a refused write leaves no provisional entry behind.
import { invalidate } from '../../core/api/invalidate';
import { queryClient } from '../../core/api/query-cache';
import { offlineMutate, visibleEntries, type OfflineMutateResult } from '../../core/offline/offline';
import { enginesQueryOptions } from '../../fleet';
import { voyageEventsQueryOptions, voyageQueryOptions, type VoyageEvent } from '../../voyages';
import { compareEvents, insertEvent } from '../event-order';
import { lockProgressKey } from './get-lock-progress';

const eventsPath = (voyageId: string) => `/api/voyages/${encodeURIComponent(voyageId)}/events`;
const eventsKey = (voyageId: string) => voyageEventsQueryOptions(voyageId).queryKey;

export async function refreshJournal(voyageId: string): Promise<void> {
  await Promise.all([
    invalidate(eventsKey(voyageId)),
    invalidate(voyageQueryOptions(voyageId).queryKey),
    invalidate(lockProgressKey(voyageId)),
  ]);
}

/**
 * A write sent (or refused) reads the journal again at once, so no provisional entry outlives a
 * refusal; a queued one keeps its entry until the queue has sent it (the sync marks all stale).
 */
async function thenRefresh<T>(voyageId: string, work: Promise<OfflineMutateResult<T>>): Promise<OfflineMutateResult<T>> {
  let queued = false;
  try {
    const result = await work;
    queued = result.status === 'queued';
    return result;
  } finally {
    if (!queued) void refreshJournal(voyageId);
  }
}

/** The event ids of this voyage's writes still waiting in the queue. */
export function pendingEventIds(voyageId: string): Set<string> {
  const prefix = eventsPath(voyageId);
  const ids = new Set<string>();
  for (const entry of visibleEntries()) {
    if (!entry.path.startsWith(prefix)) continue;
    const bodyId = (entry.body as { id?: unknown } | undefined)?.id;
    if (typeof bodyId === 'string') ids.add(bodyId);
    else ids.add(decodeURIComponent(entry.path.slice(prefix.length + 1)));
  }
  return ids;
}

/** The read side of a create body, for the provisional entry. */
function provisionalEntry(body: Record<string, unknown>, author: string | null): VoyageEvent {
  const pick = <T>(name: string) => (body[name] ?? null) as T;
  return {
    id: String(body.id),
    event_type: String(body.eventType),
    event_at: String(body.eventAt),
    description: pick('description'),
    lock_id: pick('lockId'),
    cargo_weight_tons: pick('cargoWeightTons'),
    container_count: pick('containerCount'),
    container_count_dangerous: pick('containerCountDangerous'),
    hazard_cones: pick('hazardCones'),
    wait_minutes: pick('waitMinutes'),
    fuel_liters: pick('fuelLiters'),
    incident_type: pick('incidentType'),
    incident_party: pick('incidentParty'),
    mooring_reason: pick('mooringReason'),
    mooring_location: pick('mooringLocation'),
    engine_hours: pick('engineHours'),
    fuel_tank_level_liters: pick('fuelTankLevelLiters'),
    voyage_stop_id: pick('voyageStopId'),
    voyage_barge_id: pick('voyageBargeId'),
    photo_urls: pick('photoUrls'),
    created_by_name: author,
  };
}

/** Records one event; `label` names it in the queue. */
export function createEvent(voyageId: string, body: Record<string, unknown>, label: string, author: string | null) {
  return thenRefresh(voyageId, offlineMutate('POST', eventsPath(voyageId), body, label, () => {
    queryClient.setQueryData(eventsKey(voyageId), (events) => insertEvent(events, provisionalEntry(body, author)));
  }));
}

/**
 * Edits one event. `countersOf`: the boat whose engine counters the edit records again (an edited
 * start or end), read again afterwards.
 */
export async function patchEvent(voyageId: string, eventId: string, body: Record<string, unknown>, shown: Partial<VoyageEvent>, countersOf?: string) {
  try {
    return await patchJournal(voyageId, eventId, body, shown);
  } finally {
    if (countersOf) void invalidate(enginesQueryOptions(countersOf).queryKey);
  }
}

function patchJournal(voyageId: string, eventId: string, body: Record<string, unknown>, shown: Partial<VoyageEvent>) {
  return thenRefresh(voyageId, offlineMutate('PATCH', `${eventsPath(voyageId)}/${encodeURIComponent(eventId)}`, body, "Modification d'un événement", () => {
    queryClient.setQueryData(eventsKey(voyageId), (events) =>
      events?.map((e) => (e.id === eventId ? { ...e, ...shown } : e)).sort(compareEvents));
  }));
}

/** Deletes an event, or for a refill entry ("fuel-refill:<id>") the refill. */
export function deleteEvent(voyageId: string, eventId: string) {
  const refill = eventId.startsWith('fuel-refill:') ? eventId.slice('fuel-refill:'.length) : null;
  const path = refill ? `/api/fuel-refills/${encodeURIComponent(refill)}` : `${eventsPath(voyageId)}/${encodeURIComponent(eventId)}`;
  return thenRefresh(voyageId, offlineMutate('DELETE', path, undefined, refill ? 'Suppression avitaillement' : 'Suppression événement', () => {
    queryClient.setQueryData(eventsKey(voyageId), (events) => events?.filter((e) => e.id !== eventId));
  }));
}

/** The crew relay at the instant it was confirmed (a queued relay lands later). */
export function crewChange(voyageId: string, at: string) {
  return thenRefresh(voyageId, offlineMutate('POST', `/api/voyages/${encodeURIComponent(voyageId)}/crew-change`, { at }, "Relais d'équipage"));
}
