// Where the session's tokens live. Inside the desktop host: the host's protected store (keyring),
// read back at start. In a plain browser: memory only; the service's HttpOnly refresh cookie
// carries the session across reloads. Tokens never go to local storage or a plain file.
import { isDesktopHost, protectedStore } from '../host/bridge';

export const kAccessTokenEntry = 'halovarde_access_token';
export const kRefreshTokenEntry = 'halovarde_refresh_token';

export interface StoredTokens {
  accessToken: string | null;
  refreshToken: string | null;
}

export interface TokenVault {
  /** Reads the tokens kept from an earlier run (none in a browser). Never rejects. */
  load(): Promise<StoredTokens>;
  /** The refresh token held now, or null (the cookie then stands for it). */
  refreshToken(): string | null;
  setAccessToken(token: string | null): Promise<void>;
  setRefreshToken(token: string | null): Promise<void>;
  /** Forgets both tokens, here and in the protected store. Never rejects. */
  clear(): Promise<void>;
}

export interface ProtectedStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  delete(key: string): Promise<void>;
}

function warn(what: string, err: unknown): void {
  console.warn(`protected store: ${what} failed:`, err instanceof Error ? err.message : err);
}

/** A vault that keeps the tokens in memory and, when given one, in a protected store. */
export function createTokenVault(store: ProtectedStore | null): TokenVault {
  let refresh: string | null = null;

  async function put(key: string, value: string | null): Promise<void> {
    if (!store) return;
    try {
      if (value) await store.set(key, value);
      else await store.delete(key);
    } catch (err) {
      warn(`saving ${key}`, err);
    }
  }

  async function read(key: string): Promise<string | null> {
    if (!store) return null;
    try {
      const value = await store.get(key);
      return typeof value === 'string' && value !== '' ? value : null;
    } catch (err) {
      warn(`reading ${key}`, err);
      return null;
    }
  }

  return {
    async load() {
      const [accessToken, refreshToken] = await Promise.all([read(kAccessTokenEntry), read(kRefreshTokenEntry)]);
      refresh = refreshToken;
      return { accessToken, refreshToken };
    },
    refreshToken: () => refresh,
    setAccessToken: (token) => put(kAccessTokenEntry, token),
    async setRefreshToken(token) {
      refresh = token;
      await put(kRefreshTokenEntry, token);
    },
    async clear() {
      refresh = null;
      await Promise.all([put(kAccessTokenEntry, null), put(kRefreshTokenEntry, null)]);
    },
  };
}

/** The page's vault: the host's protected store inside the desktop host, memory elsewhere. */
export function pageTokenVault(): TokenVault {
  return createTokenVault(isDesktopHost() ? protectedStore : null);
}
