// Reading the expiry of an access token and planning its renewal. The token is a JSON Web Token:
// its payload (the second dot-separated part, base64url) holds `exp` in seconds since 1970.

/** `exp` of the token's payload in seconds, or null when the token has none that is a number. */
export function tokenExpiry(token: string | null | undefined): number | null {
  const payload = token?.split('.')[1];
  if (!payload) return null;
  try {
    const base64 = payload.replace(/-/g, '+').replace(/_/g, '/');
    const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
    const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    const claims = JSON.parse(new TextDecoder().decode(bytes)) as { exp?: unknown };
    return typeof claims.exp === 'number' && Number.isFinite(claims.exp) ? claims.exp : null;
  } catch {
    return null;
  }
}

export const kRenewBeforeExpirySeconds = 60;
export const kMinRenewalDelaySeconds = 30;

/**
 * Milliseconds until the token should be renewed: 60 seconds before it expires, never sooner
 * than 30 seconds from now. Null when the token carries no expiry (no renewal is planned).
 */
export function renewalDelayMs(token: string | null | undefined, nowMs: number): number | null {
  const exp = tokenExpiry(token);
  if (exp === null) return null;
  const seconds = Math.max(kMinRenewalDelaySeconds, exp - nowMs / 1000 - kRenewBeforeExpirySeconds);
  return Math.round(seconds * 1000);
}
