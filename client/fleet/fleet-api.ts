// The fleet's reads (TanStack queries, keyed as the rest of the client expects) and writes.
import { useQuery, type QueryClient } from '@tanstack/react-query';
import { apiFetch } from '../core/api/api-fetch';
import { queryClient } from '../core/api/query-cache';
import { useBoundBoatId } from '../core/shell/shell-queries';
import { useLiveChannelConnected } from '../core/shell/live-channel-state';
import { session, useSession } from '../core/session/session';
import { isOwnerOrAdmin } from '../core/session/session-types';
import type {
  AisStatic, Boat, BoatPhoto, ConsumptionProfile, CurrentPosition, Engine, Equipment, OilWasteDelivery, ShipType,
} from './fleet-types';
import { visibleBoats } from './fleet-logic';

const id = (value: string) => encodeURIComponent(value);

export const fleetKeys = {
  boats: (bound: string | null) => ['boats', bound] as const,
  boat: (boatId: string) => ['boat', boatId] as const,
  engines: (boatId: string) => ['boat-engines', boatId] as const,
  photos: (boatId: string) => ['boat-photos', boatId] as const,
  aisStatic: (boatId: string) => ['boat-ais-static', boatId] as const,
  position: (boatId: string) => ['boat', boatId, 'current-position'] as const,
  consumption: (boatId: string) => ['boat', boatId, 'consumption-profile'] as const,
  oilWaste: (boatId: string) => ['oil-waste', boatId] as const,
  equipments: (boatId: string) => ['boat-equipments', boatId] as const,
  shipTypes: ['srs-shiptype-inland'] as const,
};

/** The fleet as this PC shows it (the bound boat only, for crews of a bound PC). */
export function useBoats() {
  const user = useSession((s) => s.user);
  const bound = useBoundBoatId(user?.id ?? null);
  const ownerOrAdmin = isOwnerOrAdmin(user);
  return useQuery({
    queryKey: fleetKeys.boats(ownerOrAdmin ? null : bound),
    queryFn: async () => {
      const answer = await apiFetch<{ data: Boat[] }>('/api/boats', { query: { include_barges: true, pageSize: 500 } });
      return visibleBoats(answer.data ?? [], bound, ownerOrAdmin);
    },
  });
}

export function useBoat(boatId: string) {
  return useQuery({ queryKey: fleetKeys.boat(boatId), queryFn: () => apiFetch<Boat>(`/api/boats/${id(boatId)}`), retry: false });
}

export function useEngines(boatId: string) {
  return useQuery({
    queryKey: fleetKeys.engines(boatId),
    queryFn: async () => (await apiFetch<{ data: Engine[] }>(`/api/boats/${id(boatId)}/engines`)).data ?? [],
  });
}

export function usePhotos(boatId: string, enabled = true) {
  return useQuery({
    queryKey: fleetKeys.photos(boatId),
    queryFn: async () => (await apiFetch<{ data: BoatPhoto[] }>(`/api/boats/${id(boatId)}/photos`)).data ?? [],
    enabled,
    retry: false,
  });
}

export function useAisStatic(boatId: string) {
  return useQuery({ queryKey: fleetKeys.aisStatic(boatId), queryFn: () => apiFetch<AisStatic>(`/api/boats/${id(boatId)}/ais-static`), retry: false });
}

/** Every 15 seconds, or every minute while the live channel is connected. */
export function useCurrentPosition(boatId: string) {
  const live = useLiveChannelConnected();
  return useQuery({
    queryKey: fleetKeys.position(boatId),
    queryFn: () => apiFetch<CurrentPosition>(`/api/boats/${id(boatId)}/current-position`),
    refetchInterval: live ? 60_000 : 15_000,
    retry: false,
  });
}

export function useConsumption(boatId: string, enabled = true) {
  return useQuery({
    queryKey: fleetKeys.consumption(boatId),
    queryFn: () => apiFetch<ConsumptionProfile>(`/api/boats/${id(boatId)}/consumption-profile`),
    enabled,
    retry: false,
  });
}

export function useOilWaste(boatId: string, enabled = true) {
  return useQuery({
    queryKey: fleetKeys.oilWaste(boatId),
    queryFn: async () => (await apiFetch<{ data: OilWasteDelivery[] }>('/api/oil-waste-deliveries', { query: { boat_id: boatId } })).data ?? [],
    enabled,
  });
}

export function useEquipments(boatId: string) {
  return useQuery({
    queryKey: fleetKeys.equipments(boatId),
    queryFn: async () => (await apiFetch<{ data: Equipment[] }>(`/api/boats/${id(boatId)}/equipments`)).data ?? [],
  });
}

/** The ERI inland ship types, read once per session. */
export function useShipTypes() {
  return useQuery({
    queryKey: fleetKeys.shipTypes,
    queryFn: async () => (await apiFetch<{ results: ShipType[] }>('/api/srs/shiptype/inland')).results ?? [],
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
  });
}

/** After any boat write: the list and the sheet are read again. */
export async function refetchBoats(client: QueryClient = queryClient): Promise<void> {
  await Promise.all([
    client.invalidateQueries({ queryKey: ['boats'] }),
    client.invalidateQueries({ queryKey: ['boat'] }),
  ]);
}

export async function createBoat(body: Record<string, unknown>): Promise<Boat> {
  const boat = await apiFetch<Boat>('/api/boats', { method: 'POST', body, query: { include_barges: true } });
  await refetchBoats();
  return boat;
}

export async function patchBoat(boatId: string, body: Record<string, unknown>): Promise<Boat> {
  const boat = await apiFetch<Boat>(`/api/boats/${id(boatId)}`, { method: 'PATCH', body });
  await refetchBoats();
  return boat;
}

export async function deleteBoat(boatId: string): Promise<void> {
  await apiFetch(`/api/boats/${id(boatId)}`, { method: 'DELETE' });
  await Promise.all([refetchBoats(), session.fetchMe()]);
}

export async function invalidate(key: readonly unknown[]): Promise<void> {
  await queryClient.invalidateQueries({ queryKey: key });
}
