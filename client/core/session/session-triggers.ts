// What keeps a session alive around the store: the API client's token accessors, the renewal
// timer (60 s before the access token expires, never sooner than 30 s, tried again while no
// answer comes), the live channel's token, the offline queue's
// owner, and a fresh GET /api/me when the web view comes back online or the page becomes
// visible (at most once a minute).
import type { TokenAccessors } from '../api/api-fetch';
import { backoffDelayMs } from '../api/backoff';
import { renewalDelayMs } from './jwt';
import type { LiveSocket } from './live-socket';
import type { SessionStore } from './session-store';

export const kMeThrottleMs = 60_000;

/**
 * Plans a renewal whenever the access token changes. A renewal that got no answer while the
 * session still stands is tried again after backoffDelayMs (1 s doubling to 30 s), until the
 * token changes or the session ends. Answers the function that stops it.
 */
export function watchTokenRenewal(store: SessionStore, now: () => number = Date.now, random: () => number = Math.random): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let planned: string | null = null;
  let failures = 0;

  function arm(delay: number): void {
    const token = planned;
    timer = setTimeout(async () => {
      timer = null;
      const renewed = await store.refresh();
      if (renewed) {
        await store.fetchMe();
        return;
      }
      // Signed out, or a new token arrived meanwhile: the subscription has planned what follows.
      if (!store.getState().user || planned !== token || timer) return;
      failures += 1;
      arm(backoffDelayMs(failures, random));
    }, delay);
  }

  function plan(token: string | null): void {
    if (token === planned) return;
    planned = token;
    failures = 0;
    if (timer) clearTimeout(timer);
    timer = null;
    const delay = renewalDelayMs(token, now());
    if (delay !== null) arm(delay);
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
