// The voyages' reads (TanStack queries under the keys the rest of the client shares) and writes.
// Starts, ends and stop writes go through the offline queue; the rest is sent directly.
import { useQuery } from '@tanstack/react-query';
import { apiFetch } from '../core/api/api-fetch';
import { queryClient } from '../core/api/query-cache';
import { offlineMutate } from '../core/offline/offline';
import type { Boat } from '../fleet/fleet-types';
import type { LockAlternativeInput, ReplanAnswer, WaterDataInput } from './voyage-logic';
import type { MaintenanceDue, PlannedLock, Voyage, VoyageEngine, VoyageEvent, VoyageList, VoyageStop } from './voyage-types';

const id = (value: string) => encodeURIComponent(value);

export const voyageKeys = {
  list: (status: string, boatId: string | null, month: string | null) => ['voyages', status, boatId, month] as const,
  voyage: (voyageId: string) => ['voyage', voyageId] as const,
  edit: (voyageId: string) => ['voyage-edit', voyageId] as const,
  boats: ['boats'] as const,
  charterBoats: ['charter', 'boats'] as const,
  lastReadings: (boatId: string) => ['boat-last-readings', boatId] as const,
  engines: (boatId: string) => ['boat-engines', boatId] as const,
  stops: (voyageId: string) => ['voyage-stops', voyageId] as const,
  plannedLocks: (voyageId: string) => ['voyage-planned-locks', voyageId] as const,
  lockProgress: (voyageId: string) => ['voyage-lock-progress', voyageId] as const,
  routeCheck: (voyageId: string) => ['voyage-route-check', voyageId] as const,
  events: (voyageId: string) => ['voyage-events', voyageId] as const,
  lockHours: (voyageId: string) => ['voyage-lock-hours', voyageId] as const,
  hydrometeo: (voyageId: string) => ['voyage-hydrometeo', voyageId] as const,
  places: (text: string) => ['places', text] as const,
};

export function useVoyages(status: string, boatId: string | null, month: string | null) {
  return useQuery({
    queryKey: voyageKeys.list(status, boatId, month),
    queryFn: () => apiFetch<VoyageList>('/api/voyages', {
      query: { status: status === 'all' ? null : status, boatId, month, pageSize: 100 },
    }),
  });
}

/** The organisation's boats with their capacity tables. */
export function useVoyageBoats() {
  return useQuery({
    queryKey: voyageKeys.boats,
    queryFn: async () => (await apiFetch<{ data: Boat[] }>('/api/boats', { query: { pageSize: 500 } })).data ?? [],
  });
}

export interface CharterBoat {
  id: string;
  name: string;
  eni?: string | null;
}

/** Boats chartered from other organisations; none when the service offers no charter. */
export function useCharterBoats() {
  return useQuery({
    queryKey: voyageKeys.charterBoats,
    queryFn: async () => (await apiFetch<{ boats?: CharterBoat[] }>('/api/charter/boats')).boats ?? [],
    staleTime: 30_000,
    retry: false,
  });
}

/**
 * A read for a flow under way (a start or end being prepared): asked even when the browser says
 * it is offline, so that it fails instead of pausing and the flow can fall back to the cache.
 */
function readNow<T>(queryKey: readonly unknown[], queryFn: () => Promise<T>, staleTime = 0): Promise<T> {
  return queryClient.fetchQuery({ queryKey, queryFn, staleTime, networkMode: 'always' });
}

export function fetchVoyage(voyageId: string, key: readonly unknown[] = voyageKeys.voyage(voyageId)): Promise<Voyage> {
  return readNow(key, () => apiFetch<Voyage>(`/api/voyages/${id(voyageId)}`));
}

export function fetchEvents(voyageId: string): Promise<VoyageEvent[]> {
  return readNow(voyageKeys.events(voyageId), async () => (await apiFetch<{ data: VoyageEvent[] }>(`/api/voyages/${id(voyageId)}/events`)).data ?? []);
}

/** What the cache last held of a voyage and its journal (none when never read on this device). */
export function cachedVoyage(voyageId: string): { voyage?: Voyage; events?: VoyageEvent[] } {
  return {
    voyage: queryClient.getQueryData<Voyage>(voyageKeys.voyage(voyageId)),
    events: queryClient.getQueryData<VoyageEvent[]>(voyageKeys.events(voyageId)),
  };
}

/**
 * Shows a voyage with its new status everywhere it is cached, at once: a start or end kept in
 * the offline queue must not leave the card offering the same action again.
 */
function showStatus(voyageId: string, status: Voyage['status']): void {
  queryClient.setQueriesData<VoyageList>({ queryKey: ['voyages'] }, (list) =>
    list?.data ? { ...list, data: list.data.map((v) => (v.id === voyageId ? { ...v, status } : v)) } : list);
  queryClient.setQueryData<Voyage>(voyageKeys.voyage(voyageId), (voyage) => (voyage ? { ...voyage, status } : voyage));
}

/** A start or end through the offline queue; a refusal puts the cached status back. */
async function statusWrite<T>(voyageId: string, path: string, body: Record<string, unknown>, label: string, status: Voyage['status']) {
  try {
    return await offlineMutate<T>('POST', `/api/voyages/${id(voyageId)}/${path}`, body, label, () => showStatus(voyageId, status));
  } finally {
    await Promise.all([invalidate(['voyages']), invalidate(voyageKeys.voyage(voyageId)), invalidate(voyageKeys.events(voyageId))]);
  }
}

export interface LastReadings {
  fuel_tank_level_liters: number | null;
  engine_hours: number | null;
}

export function fetchLastReadings(boatId: string): Promise<LastReadings> {
  return readNow(voyageKeys.lastReadings(boatId), () => apiFetch<LastReadings>(`/api/boats/${id(boatId)}/last-readings`));
}

export async function fetchPropulsionEngines(boatId: string): Promise<VoyageEngine[]> {
  const engines = await readNow(
    voyageKeys.engines(boatId),
    async () => (await apiFetch<{ data: VoyageEngine[] }>(`/api/boats/${id(boatId)}/engines`)).data ?? [],
    5 * 60_000,
  );
  return engines.filter((e) => e.is_propulsion);
}

export const invalidate = (key: readonly unknown[]) => queryClient.invalidateQueries({ queryKey: key });

export async function startVoyage(voyageId: string, body: Record<string, unknown>): Promise<void> {
  await statusWrite(voyageId, 'start', body, 'Démarrage du voyage', 'in_progress');
  await invalidate(['voyage', 'active']);
}

/** Ends the voyage; the maintenance items due when the service answered at once. */
export async function endVoyage(voyageId: string, body: Record<string, unknown>): Promise<MaintenanceDue[]> {
  const answer = await statusWrite<{ maintenance_due?: MaintenanceDue[] } | null>(voyageId, 'end', body, 'Fin du voyage', 'completed');
  return answer.status === 'sent' ? answer.response?.maintenance_due ?? [] : [];
}

export async function cancelVoyage(voyageId: string, reason: string): Promise<void> {
  await apiFetch(`/api/voyages/${id(voyageId)}/cancel`, { method: 'POST', body: { reason } });
  await invalidate(['voyages']);
}

export async function duplicateVoyage(voyageId: string): Promise<Voyage> {
  const copy = await apiFetch<Voyage>(`/api/voyages/${id(voyageId)}/duplicate`, { method: 'POST', body: {} });
  await invalidate(['voyages']);
  return copy;
}

export async function discardVoyage(voyageId: string): Promise<void> {
  try {
    await apiFetch(`/api/voyages/${id(voyageId)}/discard`, { method: 'POST', body: {} });
  } catch {
    // an unsaved copy that cannot be discarded stays planned; nothing to tell the user
  }
  await invalidate(['voyages']);
}

export async function createVoyage(body: Record<string, unknown>, idempotencyKey: string): Promise<Voyage> {
  return apiFetch<Voyage>('/api/voyages', { method: 'POST', body, headers: { 'Idempotency-Key': idempotencyKey } });
}

export async function patchVoyage(voyageId: string, body: Record<string, unknown>): Promise<Voyage> {
  return apiFetch<Voyage>(`/api/voyages/${id(voyageId)}`, { method: 'PATCH', body });
}

export async function nextReference(query: Record<string, string>): Promise<string | null> {
  try {
    return (await apiFetch<{ reference?: string }>('/api/voyages/next-reference', { query })).reference || null;
  } catch {
    return null;
  }
}

export function useStops(voyageId: string) {
  return useQuery({
    queryKey: voyageKeys.stops(voyageId),
    queryFn: async () => (await apiFetch<{ data: VoyageStop[] }>(`/api/voyages/${id(voyageId)}/stops`)).data ?? [],
  });
}

export function usePlannedLocks(voyageId: string) {
  return useQuery({
    queryKey: voyageKeys.plannedLocks(voyageId),
    queryFn: async () => (await apiFetch<{ data: PlannedLock[] }>(`/api/voyages/${id(voyageId)}/planned-locks`)).data ?? [],
  });
}

/**
 * Records the draft stops of a just-created voyage, in order, through the offline queue (a stop
 * that cannot be sent now is kept and sent later with its own id). Answers the drafts the service
 * refused, each with its error, so none is dropped silently.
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

export type StopWrite =
  | { kind: 'create'; body: Record<string, unknown> }
  | { kind: 'update'; stopId: string; body: Record<string, unknown> }
  | { kind: 'delete'; stopId: string }
  | { kind: 'reorder'; stopIds: string[] };

export function writeStop(voyageId: string, write: StopWrite): Promise<unknown> {
  const base = `/api/voyages/${id(voyageId)}/stops`;
  switch (write.kind) {
    case 'create': return offlineMutate('POST', base, write.body, 'Ajout escale');
    case 'update': return offlineMutate('PATCH', `${base}/${id(write.stopId)}`, write.body, 'Escale (modif.)');
    case 'delete': return offlineMutate('DELETE', `${base}/${id(write.stopId)}`, undefined, 'Suppression escale');
    case 'reorder': return offlineMutate('PUT', `${base}/reorder`, { stopIds: write.stopIds }, 'Réordonnancement escales');
  }
}

/** The itinerary data that follows the stops, read again now and as the service recomputes it. */
export function refreshAfterStopWrite(voyageId: string, onDone?: () => void): void {
  const refresh = () => Promise.all([
    invalidate(voyageKeys.plannedLocks(voyageId)),
    invalidate(voyageKeys.lockProgress(voyageId)),
    invalidate(voyageKeys.routeCheck(voyageId)),
  ]);
  void invalidate(voyageKeys.stops(voyageId));
  void refresh();
  setTimeout(() => void refresh(), 6_000);
  setTimeout(() => {
    void refresh();
    onDone?.();
  }, 15_000);
}

export interface PortSuggestion {
  name: string;
  waterway?: string | null;
  country?: string | null;
  locode?: string | null;
  source?: string | null;
}

export function usePlaces(text: string, enabled: boolean) {
  return useQuery({
    queryKey: voyageKeys.places(text),
    queryFn: async () => (await apiFetch<{ ports?: PortSuggestion[] }>('/api/places', { query: { search: text, limit: 10 } })).ports ?? [],
    enabled: enabled && text.length >= 2,
    staleTime: 60_000,
    retry: false,
  });
}

// ---- Itinerary ----

export interface LockHours {
  is_24h?: boolean;
  closed?: boolean;
  open_from?: string | null;
  open_to?: string | null;
  windows?: { start: string; end: string; status?: string | null }[];
}

export function useLockHours(voyageId: string) {
  return useQuery({
    queryKey: voyageKeys.lockHours(voyageId),
    queryFn: async () => (await apiFetch<{ per_lock?: { sequence_order: number; hours: LockHours }[] }>(`/api/voyages/${id(voyageId)}/lock-hours`)).per_lock ?? [],
    staleTime: 30 * 60_000,
    retry: false,
  });
}

export interface EurisLock {
  locode: string | null;
  objectName: string;
  waterwayName?: string | null;
}

export function useEurisLocks(text: string) {
  return useQuery({
    queryKey: ['euris-locks-search', text],
    queryFn: async () => (await apiFetch<{ locks?: EurisLock[] }>('/api/euris/locks', { query: { search: text, limit: 15 } })).locks ?? [],
    enabled: text.length >= 3,
    retry: false,
  });
}

export interface RecalculateAnswer {
  ok: boolean;
  inserted_count?: number;
  error_message?: string | null;
}

async function afterLockChange(voyageId: string): Promise<void> {
  await Promise.all([invalidate(voyageKeys.plannedLocks(voyageId)), invalidate(voyageKeys.lockProgress(voyageId))]);
}

export async function recalculateLocks(voyageId: string): Promise<RecalculateAnswer> {
  const answer = await apiFetch<RecalculateAnswer>(`/api/voyages/${id(voyageId)}/planned-locks/recalculate`, { method: 'POST', body: {} });
  await afterLockChange(voyageId);
  return answer;
}

export async function addPlannedLock(voyageId: string, lock: { lock_isrs: string; lock_name: string; waterway: string | null }): Promise<void> {
  await apiFetch(`/api/voyages/${id(voyageId)}/planned-locks`, { method: 'POST', body: lock });
  await afterLockChange(voyageId);
}

export async function removePlannedLock(voyageId: string, lockId: string): Promise<void> {
  await apiFetch(`/api/voyages/${id(voyageId)}/planned-locks/${id(lockId)}`, { method: 'DELETE' });
  await afterLockChange(voyageId);
}

export async function reorderPlannedLocks(voyageId: string, orderedIds: string[]): Promise<void> {
  try {
    await apiFetch(`/api/voyages/${id(voyageId)}/planned-locks/reorder`, { method: 'PUT', body: { ordered_ids: orderedIds } });
  } finally {
    await afterLockChange(voyageId);
  }
}

// ---- Lock replacement and water data ----

/** The locks that can stand in for the planned lock `isrs`, narrowed by the search `q` once run. */
export function useLockAlternatives(voyageId: string, isrs: string, q: string) {
  return useQuery({
    queryKey: ['voyage-lock-alternatives', voyageId, isrs, q],
    queryFn: async () => (await apiFetch<{ data?: LockAlternativeInput[] }>(`/api/voyages/${id(voyageId)}/lock-alternatives`, {
      query: { isrs, q: q || null },
    })).data ?? [],
    retry: false,
  });
}

/** Everything a replaced lock may change: the route, the positions along it and the per-lock data. */
async function afterLockReplaced(voyageId: string): Promise<void> {
  await Promise.all([
    invalidate(['voyage-map', voyageId]),
    invalidate(['voyage-progress', voyageId]),
    invalidate(voyageKeys.plannedLocks(voyageId)),
    invalidate(voyageKeys.events(voyageId)),
    invalidate(voyageKeys.lockProgress(voyageId)),
    invalidate(voyageKeys.stops(voyageId)),
    invalidate(voyageKeys.routeCheck(voyageId)),
    invalidate(voyageKeys.lockHours(voyageId)),
    invalidate(voyageKeys.hydrometeo(voyageId)),
  ]);
}

// A refusal is read again too: it usually means the itinerary changed meanwhile.

/** Puts `withIsrs` in the place of the planned lock `replaceIsrs`, the rest of the itinerary untouched. */
export async function swapLock(voyageId: string, replaceIsrs: string, withIsrs: string): Promise<void> {
  try {
    await apiFetch(`/api/voyages/${id(voyageId)}/swap-lock`, { method: 'POST', body: { replaceIsrs, withIsrs } });
  } finally {
    await afterLockReplaced(voyageId);
  }
}

/** Plans the route to arrival again through `withIsrs`; the service may fall back to a swap. */
export async function replanThroughLock(voyageId: string, replaceIsrs: string, withIsrs: string): Promise<ReplanAnswer> {
  try {
    return (await apiFetch<ReplanAnswer | null>(`/api/voyages/${id(voyageId)}/replan`, { method: 'POST', body: { replaceIsrs, withIsrs } })) ?? {};
  } finally {
    await afterLockReplaced(voyageId);
  }
}

export interface HydrometeoAnswer {
  perLock: WaterDataInput[];
  available?: boolean;
  message?: string | null;
}

export function useHydrometeo(voyageId: string) {
  return useQuery({
    queryKey: voyageKeys.hydrometeo(voyageId),
    queryFn: async () => {
      const answer = await apiFetch<Partial<HydrometeoAnswer>>(`/api/voyages/${id(voyageId)}/hydrometeo`);
      return { ...answer, perLock: answer.perLock ?? [] } as HydrometeoAnswer;
    },
    staleTime: 5 * 60_000,
    retry: false,
  });
}
