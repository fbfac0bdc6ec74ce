// The boat this PC belongs to, from the host's "machine.json" (key "device"); none outside the
// desktop host. The machine identity writes its entry whenever it loads or changes.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { hostStore, isDesktopHost } from '../../core/host/bridge';
import { kDeviceKey, kIdentityFile } from '../identity';

export interface BoundBoat {
  boatId?: string | null;
  boatName?: string | null;
}

export async function getBoundBoat(): Promise<BoundBoat> {
  return (await hostStore.get<BoundBoat>(kIdentityFile, kDeviceKey)) ?? {};
}

/** Per signed-in user, so that a user change reads it again. */
export function boundBoatQueryOptions(userId: string | null) {
  return queryOptions({
    queryKey: ['machine-identity', userId] as const,
    queryFn: getBoundBoat,
    enabled: !!userId && isDesktopHost(),
    staleTime: Infinity,
    retry: false,
  });
}

/** The bound boat's id; null elsewhere and while unknown. */
export function useBoundBoatId(userId: string | null): string | null {
  return useQuery(boundBoatQueryOptions(userId)).data?.boatId ?? null;
}
