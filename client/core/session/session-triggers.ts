// What keeps a session alive around the store: the API client's token accessors, the renewal
// timer (60 s before the access token expires, never sooner than 30 s), the live channel's
// token, the offline queue's
// owner, and a fresh GET /api/me when the web view comes back online or the page becomes
// visible (at most once a minute).
import type { TokenAccessors } from '../api/api-fetch';
import { renewalDelayMs } from './jwt';
import type { LiveSocket } from './live-socket';
import type { SessionStore } from './session-store';

export const kMeThrottleMs = 60_000;

/** Plans a renewal whenever the access token changes. Answers the function that stops it. */
export function watchTokenRenewal(store: SessionStore, now: () => number = Date.now): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let planned: string | null = null;

  function plan(token: string | null): void {
    if (token === planned) return;
    planned = token;
    if (timer) clearTimeout(timer);
    timer = null;
    const delay = renewalDelayMs(token, now());
    if (delay === null) return;
    timer = setTimeout(async () => {
      timer = null;
      const renewed = await store.refresh();
      if (renewed) await store.fetchMe();
    }, delay);
  }

  plan(store.getState().accessToken);
  const unsubscribe = store.subscribe((state) => plan(state.accessToken));
  return () => {
    unsubscribe();
    if (timer) clearTimeout(timer);
  };
}

/** Gives the live channel the access token of the signed-in user (none when signed out). */
export function watchLiveToken(store: SessionStore, channel: Pick<LiveSocket, 'setToken'>): () => void {
  const apply = () => {
    const state = store.getState();
    channel.setToken(state.user ? state.accessToken : null);
  };
  apply();
  return store.subscribe(apply);
}

/** Tells the offline queue whose writes it holds whenever the signed-in user changes. */
export function watchQueueOwner(
  store: SessionStore,
  setQueueOwner: (userId: string | null, organizationId: string | null) => void,
): () => void {
  let last: string | undefined;
  const apply = () => {
    const user = store.getState().user;
    const id = user ? `${user.id}|${user.organizationId}` : '';
    if (id === last) return;
    last = id;
    setQueueOwner(user?.id ?? null, user?.organizationId ?? null);
  };
  apply();
  return store.subscribe(apply);
}

/**
 * Runs fetchMe when the web view comes back online or the page becomes visible while a user is
 * signed in, at most once every 60 seconds. A user restored without a token (a browser started
 * offline) is included: the call's 401 renews the token through the cookie first.
 */
export function watchPresence(store: SessionStore, now: () => number = Date.now): () => void {
  let lastRun = Number.NEGATIVE_INFINITY;
  const trigger = () => {
    if (!store.getState().user) return;
    if (now() - lastRun < kMeThrottleMs) return;
    lastRun = now();
    void store.fetchMe();
  };
  const onVisible = () => {
    if (document.visibilityState === 'visible') trigger();
  };
  window.addEventListener('online', trigger);
  document.addEventListener('visibilitychange', onVisible);
  return () => {
    window.removeEventListener('online', trigger);
    document.removeEventListener('visibilitychange', onVisible);
  };
}

export function tokenAccessorsOf(store: SessionStore): TokenAccessors {
  return {
    getAccessToken: () => store.getState().accessToken,
    refreshAccessToken: () => store.renewForRequest(),
  };
}
