// Plain requests to the administration back end (ADMIN_API_URL; the service's own base when the
// build names none): JSON bodies, no token, no standard headers. Used by the public pages that
// lead into a session: password-reset request, invitation and password-reset acceptance.
import { resolveApiBase } from '../api/api-base';
import { ApiError } from '../api/api-error';
import { ADMIN_API_URL } from '../config';

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function nonEmpty(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/**
 * The error of a refused answer: `{error:{code,message,details}}`, `{code,message}`, or
 * `{error:"text"}`; without a message the text is "HTTP <status>". The code may be "".
 */
export function adminError(status: number, body: string): ApiError {
  let parsed: unknown = null;
  try {
    parsed = JSON.parse(body);
  } catch {
    // not JSON: only the status is known
  }
  const source = isObject(parsed) ? (isObject(parsed.error) ? parsed.error : parsed) : {};
  const message = nonEmpty(source.message) ?? (isObject(parsed) ? nonEmpty(parsed.error) : undefined) ?? `HTTP ${status}`;
  const details = isObject(source.details) ? source.details : undefined;
  return new ApiError(status, nonEmpty(source.code) ?? '', message, details);
}

const kInvalidLinkCodes = new Set(['USER_INVITATION_INVALID', 'USER_INVITATION_EXPIRED', 'AUTH_TOKEN_INVALID', 'AUTH_TOKEN_EXPIRED']);

/** An invalid or expired link: one of the link codes, or, without a code, status 404 or 410. */
export function isInvalidLinkError(err: unknown): boolean {
  if (!(err instanceof ApiError)) return false;
  if (err.code) return kInvalidLinkCodes.has(err.code);
  return err.status === 404 || err.status === 410;
}

export async function adminFetch<T = unknown>(path: string, options: { method?: string; body?: unknown } = {}): Promise<T> {
  const base = ADMIN_API_URL || (await resolveApiBase());
  const method = (options.method ?? 'GET').toUpperCase();
  const response = await fetch(`${base}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: method === 'GET' ? undefined : JSON.stringify(options.body ?? {}),
  });
  const body = response.status === 204 ? '' : await response.text();
  if (!response.ok) throw adminError(response.status, body);
  if (body === '') return undefined as T;
  try {
    return JSON.parse(body) as T;
  } catch {
    return undefined as T;
  }
}

const tokenPath = (token: string) => encodeURIComponent(token);

export interface Invitation {
  email?: string;
  first_name?: string;
  last_name?: string;
  organization_name?: string;
}

export function requestPasswordReset(email: string): Promise<unknown> {
  return adminFetch('/api/public/password-reset-requests', { method: 'POST', body: { email } });
}

/** The invitation behind a link; the answer may hold it directly or under `invitation`. */
export async function loadInvitation(token: string): Promise<Invitation> {
  const answer = await adminFetch<Record<string, unknown> | undefined>(`/api/public/user-invitations/${tokenPath(token)}`);
  const invitation = (isObject(answer?.invitation) ? answer.invitation : answer) as Invitation | undefined;
  return invitation ?? {};
}

export function acceptInvitation(token: string, password: string): Promise<unknown> {
  return adminFetch(`/api/public/user-invitations/${tokenPath(token)}/accept`, { method: 'POST', body: { password } });
}

export function acceptPasswordReset(token: string, password: string): Promise<{ email?: string } | undefined> {
  return adminFetch(`/api/public/user-password-resets/${tokenPath(token)}/accept`, { method: 'POST', body: { password } });
}
