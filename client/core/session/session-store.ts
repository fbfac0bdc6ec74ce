// The session store: who is signed in, for which organisation, with which roles and permissions.
// It signs in (with a second factor when the account asks for one), restores the session at start,
// renews the access token (one renewal at a time), ends the session when the service refuses a
// renewal (a renewal that got no answer leaves the session as it is), and answers permission
// questions. The page's single instance is wired in session.ts.
import { ApiError, isTransientApiError } from '../api/api-error';
import type { ApiFetchOptions } from '../api/api-fetch';
import { backoffDelayMs } from '../api/backoff';
import { kSessionKey } from '../api/query-cache';
import i18n from '../i18n/i18n';
import { readJson, removeItem, writeItem } from '../storage';
import type { Organization, PersistedSession, Role, SessionEndedReason, SessionState, User } from './session-types';
import type { TokenVault } from './token-vault';

export const kLastEmailKey = 'halovarde_last_email';
export const kHydrateTimeoutMs = 8_000;
/**
 * A renewal that got no answer is tried again by itself, signed in, after backoffDelayMs capped
 * at 8 s, six times (about 30 s): a renewal whose answer was lost must come again while the
 * service still accepts the token it has just rotated. Renewals asked later start afresh.
 */
export const kRenewalRetries = 6;
export const kRenewalRetryCapMs = 8_000;

export type Fetcher = <T = unknown>(path: string, options?: ApiFetchOptions) => Promise<T>;

export interface SessionStoreDeps {
  fetch: Fetcher;
  vault: TokenVault;
  /** Empties the query cache and its stored copy. */
  clearCache(): void;
  hydrateTimeoutMs?: number;
  /** Runs the callback after `ms`; answers the function that cancels it (default: setTimeout). */
  schedule?(callback: () => void, ms: number): () => void;
  random?: () => number;
}

export interface LoginOutcome {
  requires2fa: boolean;
  tempToken?: string;
}

export interface SessionStore {
  getState(): SessionState;
  subscribe(listener: (state: SessionState) => void): () => void;
  login(email: string, password: string): Promise<LoginOutcome>;
  verify2fa(tempToken: string, code: string): Promise<void>;
  /** Renews the access token; callers arriving while one runs share it. Never rejects. */
  refresh(): Promise<string | null>;
  /**
   * The same renewal for a request the service answered 401: the new token, or null when the
   * session has ended (or there is none); raises when the renewal got no definitive answer (no
   * network, lost answer, server error), the session staying as it is.
   */
  renewForRequest(): Promise<string | null>;
  fetchMe(): Promise<void>;
  logout(): Promise<void>;
  hydrate(): Promise<void>;
  can(permission: string): boolean;
  clearSessionEndedReason(): void;
  /** Forgets the last sign-in error (a sign-in tried on the user's behalf that failed). */
  clearError(): void;
}

interface SignInAnswer {
  requires2fa?: boolean;
  tempToken?: string;
  accessToken?: string;
  refreshToken?: string;
  user?: Record<string, unknown>;
}

interface MeAnswer {
  user?: Record<string, unknown>;
  organization?: Organization | null;
  roles?: Role[];
  permissions?: string[];
}

const signedOut = (): Omit<SessionState, 'initialized'> => ({
  accessToken: null,
  user: null,
  organization: null,
  roles: [],
  permissions: new Set(),
  loading: false,
  error: null,
  sessionEndedReason: null,
});

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value);
}

/** The client's User from a service answer; `organizationId` from the organisation when given. */
export function toUser(raw: Record<string, unknown>, organization?: Organization | null): User {
  const orgId = organization !== undefined ? organization?.id : raw.organizationId;
  return {
    id: text(raw.id),
    email: text(raw.email),
    firstName: text(raw.firstName),
    lastName: text(raw.lastName),
    civility: text(raw.civility),
    role: text(raw.role),
    organizationId: text(orgId),
  };
}

/** The stored session, or null when absent, unreadable or without a user. */
export function readPersistedSession(): PersistedSession | null {
  const stored = readJson(kSessionKey) as Partial<PersistedSession> | null;
  if (!stored || typeof stored !== 'object' || !stored.user || typeof stored.user !== 'object') return null;
  return {
    user: stored.user,
    organization: stored.organization ?? null,
    roles: Array.isArray(stored.roles) ? stored.roles : [],
    permissions: Array.isArray(stored.permissions) ? stored.permissions.filter((p) => typeof p === 'string') : [],
  };
}

/** A renewal's result: the token, none (the session ended or never was), or why no answer came. */
interface Renewal {
  token: string | null;
  failure?: unknown;
}

/**
 * What a request learns of a renewal without a definitive answer: a transient refusal or a
 * network failure as it came, anything else as a plain failure, never a refusal of the request.
 */
function renewalFailure(err: unknown): unknown {
  if (!(err instanceof ApiError) || isTransientApiError(err)) return err;
  return new Error(err.message);
}

function errorText(err: unknown, fallbackKey: string): string {
  return err instanceof ApiError ? err.message : i18n.t(fallbackKey);
}

export function createSessionStore(deps: SessionStoreDeps): SessionStore {
  const listeners = new Set<(state: SessionState) => void>();
  let state: SessionState = { ...signedOut(), initialized: false };
  // Bumped whenever the signed-in person changes: answers that come back afterwards are dropped.
  let generation = 0;
  let renewal: Promise<Renewal> | null = null;
  let retries = 0;
  let cancelRetry: (() => void) | null = null;
  const schedule =
    deps.schedule ??
    ((callback: () => void, ms: number) => {
      const timer = setTimeout(callback, ms);
      return () => clearTimeout(timer);
    });

  function stopRetrying(): void {
    cancelRetry?.();
    cancelRetry = null;
    retries = 0;
  }

  function planRetry(started: number): void {
    if (cancelRetry || retries >= kRenewalRetries || !state.user || started !== generation) return;
    retries += 1;
    const delay = Math.min(kRenewalRetryCapMs, backoffDelayMs(retries, deps.random));
    cancelRetry = schedule(() => {
      cancelRetry = null;
      void shared(true);
    }, delay);
  }

  function set(changes: Partial<SessionState>): void {
    state = { ...state, ...changes };
    for (const listener of [...listeners]) listener(state);
  }

  function setAccessToken(token: string | null): void {
    set({ accessToken: token });
    void deps.vault.setAccessToken(token);
  }

  function saveSession(): void {
    if (!state.user) return;
    const persisted: PersistedSession = {
      user: state.user,
      organization: state.organization,
      roles: state.roles,
      permissions: [...state.permissions],
    };
    writeItem(kSessionKey, JSON.stringify(persisted));
  }

  async function forget(reason: SessionEndedReason | null): Promise<void> {
    generation += 1;
    stopRetrying();
    removeItem(kSessionKey);
    deps.clearCache();
    set({ ...signedOut(), sessionEndedReason: reason });
    await deps.vault.clear();
  }

  async function completeSignIn(answer: SignInAnswer): Promise<void> {
    if (!answer.accessToken) throw new Error('sign-in answer without an access token');
    generation += 1;
    if (answer.refreshToken) await deps.vault.setRefreshToken(answer.refreshToken);
    deps.clearCache();
    const user = answer.user ? toUser(answer.user) : null;
    set({ user, sessionEndedReason: null, error: null });
    setAccessToken(answer.accessToken);
    saveSession();
    await fetchMe();
  }

  async function signInStep<T>(run: () => Promise<T>, fallbackKey: string): Promise<T> {
    set({ loading: true, error: null });
    try {
      return await run();
    } catch (err) {
      set({ error: errorText(err, fallbackKey) });
      throw err;
    } finally {
      set({ loading: false });
    }
  }

  function refreshHeaders(): Record<string, string> | undefined {
    const token = deps.vault.refreshToken();
    return token ? { 'X-Refresh-Token': token } : undefined;
  }

  async function renew(): Promise<Renewal> {
    const started = generation;
    let answer: { accessToken?: string; refreshToken?: string } | undefined;
    try {
      answer = await deps.fetch('/api/auth/refresh', { method: 'POST', headers: refreshHeaders() });
    } catch (err) {
      if (err instanceof ApiError && (err.status === 401 || err.status === 403)) {
        if (started === generation) {
          // A visitor who never signed in has no session to be told about.
          const reason = state.user ? (err.status === 403 ? 'session_revoked' : 'session_expired') : null;
          await forget(reason);
        }
        return { token: null };
      }
      planRetry(started);
      return { token: null, failure: renewalFailure(err) };
    }
    if (started === generation) stopRetrying();
    if (started !== generation || !answer?.accessToken) return { token: null };
    if (answer.refreshToken) await deps.vault.setRefreshToken(answer.refreshToken);
    setAccessToken(answer.accessToken);
    saveSession();
    return { token: answer.accessToken };
  }

  /** One renewal at a time; one asked by a caller (not a retry) starts the retries afresh. */
  function shared(retry = false): Promise<Renewal> {
    if (!retry && !renewal) stopRetrying();
    renewal ??= renew().finally(() => {
      renewal = null;
    });
    return renewal;
  }

  const refresh = async (): Promise<string | null> => (await shared()).token;

  async function renewForRequest(): Promise<string | null> {
    const outcome = await shared();
    if (outcome.failure) throw outcome.failure;
    return outcome.token;
  }

  async function fetchMe(): Promise<void> {
    const started = generation;
    try {
      const me = await deps.fetch<MeAnswer>('/api/me');
      if (started !== generation || !me?.user) return;
      const organization = me.organization ?? null;
      set({
        user: toUser(me.user, organization),
        organization,
        roles: Array.isArray(me.roles) ? me.roles : [],
        permissions: new Set(Array.isArray(me.permissions) ? me.permissions : []),
      });
      saveSession();
    } catch {
      // the session stays as it is; the next trigger tries again
    }
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    login: (email, password) =>
      signInStep(async () => {
        const answer = await deps.fetch<SignInAnswer>('/api/auth/login', { method: 'POST', body: { email, password } });
        if (answer?.requires2fa) return { requires2fa: true, tempToken: answer.tempToken };
        await completeSignIn(answer ?? {});
        writeItem(kLastEmailKey, email);
        return { requires2fa: false };
      }, 'auth.error_connection'),

    verify2fa: (tempToken, code) =>
      signInStep(async () => {
        const answer = await deps.fetch<SignInAnswer>('/api/auth/2fa/verify', { method: 'POST', body: { tempToken, code } });
        await completeSignIn(answer ?? {});
      }, 'auth.error_2fa'),

    refresh,

    renewForRequest,

    fetchMe,

    async logout() {
      try {
        await deps.fetch('/api/auth/logout', { method: 'POST', headers: refreshHeaders() });
      } catch {
        // signing out never waits on the service
      }
      await forget(null);
    },

    async hydrate() {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const timedOut = new Promise<'timeout'>((resolve) => {
        timer = setTimeout(() => resolve('timeout'), deps.hydrateTimeoutMs ?? kHydrateTimeoutMs);
      });
      try {
        const stored = readPersistedSession();
        if (stored) {
          set({ user: stored.user, organization: stored.organization, roles: stored.roles, permissions: new Set(stored.permissions) });
        }
        const tokens = await Promise.race([deps.vault.load(), timedOut]);
        if (tokens !== 'timeout') {
          if (tokens.accessToken && !state.accessToken) set({ accessToken: tokens.accessToken });
          const token = await Promise.race([refresh(), timedOut]);
          if (token !== 'timeout' && token) await Promise.race([fetchMe(), timedOut]);
        }
      } catch (err) {
        console.error('hydrate() failed:', err);
      } finally {
        clearTimeout(timer);
        set({ initialized: true });
      }
    },

    can: (permission) => state.permissions.has(permission),

    clearError() {
      if (state.error !== null) set({ error: null });
    },

    clearSessionEndedReason() {
      if (state.sessionEndedReason !== null) set({ sessionEndedReason: null });
    },
  };
}
