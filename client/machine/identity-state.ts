// The page's one machine identity: loaded when a user signs in (and again when the user
// changes), shared by the dashboard card, the device banner and the desktop heartbeat. The
// bound boat's read (`boundBoatQueryOptions`) is kept in step.
import { useSyncExternalStore } from 'react';
import { queryClient } from '../core/api/query-cache';
import { boundBoatQueryOptions } from './api/get-bound-boat';
import { createIdentityStore, emptyIdentity, hostIdentityStorage, identitySupported, type MachineIdentity } from './identity';

export interface IdentityState {
  userId: string | null;
  identity: MachineIdentity | null;
}

let state: IdentityState = { userId: null, identity: null };
const listeners = new Set<() => void>();
let store: ReturnType<typeof createIdentityStore> | null = null;

function identityStore() {
  store ??= createIdentityStore(hostIdentityStorage());
  return store;
}

function publish(next: IdentityState): void {
  state = next;
  if (next.userId && next.identity) queryClient.setQueryData(boundBoatQueryOptions(next.userId).queryKey, next.identity);
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The loaded identity of the signed-in user's PC; null while loading or where unsupported. */
export function useMachineIdentity(): MachineIdentity | null {
  return useSyncExternalStore(subscribe, () => state.identity, () => state.identity);
}

/** Loads the identity for this user (nothing happens where the identity is not supported). */
export async function loadMachineIdentity(userId: string | null): Promise<void> {
  if (!userId || !identitySupported()) {
    publish({ userId, identity: null });
    return;
  }
  if (state.userId !== userId) publish({ userId, identity: null });
  // A store that cannot be read counts as an unconfigured PC: the card offers to configure it
  // and the heartbeat still reports the PC.
  const identity = await identityStore()
    .loadIdentity(userId)
    .catch(() => emptyIdentity());
  if (state.userId === userId) publish({ userId, identity });
}

export async function saveMachineIdentity(changes: Partial<Omit<MachineIdentity, 'updatedAt'>>): Promise<void> {
  const identity = await identityStore().saveIdentity(changes);
  publish({ ...state, identity });
}

export async function clearMachineIdentity(): Promise<void> {
  const identity = await identityStore().clearIdentity();
  publish({ ...state, identity });
}
