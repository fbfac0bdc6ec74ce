// The page's session: one store, plugged into the API client (token accessors), the query cache,
// the offline queue and the live channel. Screens read it with useSession and ask `can` for buttons.
import { useSyncExternalStore } from 'react';
import { resolveApiBase } from '../api/api-base';
import { apiFetch, setTokenAccessors } from '../api/api-fetch';
import { clearQueryCache, queryClient } from '../api/query-cache';
import { setQueueOwner } from '../offline/offline';
import { setLiveChannelConnected } from '../shell/live-channel-state';
import { createLiveSocket, liveChannelUrl } from './live-socket';
import { createSessionStore } from './session-store';
import { tokenAccessorsOf, watchLiveToken, watchPresence, watchQueueOwner, watchTokenRenewal } from './session-triggers';
import type { SessionState } from './session-types';
import { pageTokenVault } from './token-vault';

export type { SessionState, User, Organization, Role } from './session-types';

export const session = createSessionStore({
  fetch: apiFetch,
  vault: pageTokenVault(),
  clearCache: () => clearQueryCache(queryClient),
});

/** The live channel, open while a user is signed in with a token, reopened at each renewal. */
export const liveSocket = createLiveSocket({
  url: async (token) => liveChannelUrl(await resolveApiBase(), token),
  onConnected: setLiveChannelConnected,
});

let started = false;

/** Installs the token accessors and the session's watchers; later calls do nothing. */
export function startSession(): void {
  if (started) return;
  started = true;
  setTokenAccessors(tokenAccessorsOf(session));
  watchTokenRenewal(session);
  watchQueueOwner(session, setQueueOwner);
  if (typeof WebSocket !== 'undefined') watchLiveToken(session, liveSocket);
  if (typeof window !== 'undefined') watchPresence(session);
}

/**
 * The session state, or one part of it. `select` must return a value kept in the state (a field),
 * not a new object, or the component redraws for ever.
 */
export function useSession(): SessionState;
export function useSession<T>(select: (state: SessionState) => T): T;
export function useSession<T>(select?: (state: SessionState) => T): T | SessionState {
  const pick = () => (select ? select(session.getState()) : session.getState());
  return useSyncExternalStore(session.subscribe, pick, pick);
}

/** Whether the signed-in user holds the permission (buttons; an empty set answers false). */
export function useCan(permission: string): boolean {
  return useSession((state) => state.permissions.has(permission));
}
