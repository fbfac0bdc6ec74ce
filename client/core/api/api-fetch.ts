// apiFetch: the one road to the service's JSON endpoints. Adds the standard headers, sends the
// bearer token (only to the service's own origin), renews the token once on a 401 outside
// /api/auth/ (a renewal without an answer fails the request with that failure, not the 401),
// times reads out after 45 seconds and turns refusals into ApiError.
import { CLIENT_VERSION } from '../config';
import { isServiceUrl, resolveApiBase } from './api-base';
import { apiErrorFromBody } from './api-error';
import { getDeviceId, platformName } from './device';
import { abortAfter } from './timeout';

export const kReadTimeoutMs = 45_000;

export type QueryValue = string | number | boolean | null | undefined;

export interface ApiFetchOptions extends Omit<RequestInit, 'body' | 'method' | 'headers'> {
  method?: string;
  headers?: HeadersInit;
  /** Any value, sent as JSON. A FormData is refused: use uploadFile. */
  body?: unknown;
  query?: Record<string, QueryValue>;
}

export interface TokenAccessors {
  getAccessToken(): string | null | undefined;
  /**
   * The renewed token, or none when the session has ended. Raises when the renewal got no
   * definitive answer: the request then fails with that error (a passing failure), never with
   * the 401 that would mean the session is over.
   */
  refreshAccessToken(): Promise<string | null | undefined>;
}

const noTokens: TokenAccessors = {
  getAccessToken: () => null,
  refreshAccessToken: async () => null,
};

let tokens: TokenAccessors = noTokens;
let lastResponse: number | null = null;

/** Installed by the session store at start. */
export function setTokenAccessors(accessors: TokenAccessors | null): void {
  tokens = accessors ?? noTokens;
}

export function getAccessToken(): string | null {
  return tokens.getAccessToken() || null;
}

/** When the latest apiFetch response (any status) arrived, in ms since 1970; null before any. */
export function lastResponseAt(): number | null {
  return lastResponse;
}

export function noteResponse(at: number = Date.now()): void {
  lastResponse = at;
}

const kWriteMethods = new Set(['POST', 'PUT', 'PATCH', 'DELETE']);

export function isWrite(method: string): boolean {
  return kWriteMethods.has(method.toUpperCase());
}

/** Encoded "k=v" pairs of the values that are neither null nor absent, or "". */
export function buildQuery(query: Record<string, QueryValue> | undefined): string {
  if (!query) return '';
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== null && value !== undefined) params.append(key, String(value));
  }
  return params.toString();
}

/** The base followed by the path exactly as given, and "?" with the query when it has pairs. */
export function buildUrl(base: string, path: string, query?: Record<string, QueryValue>): string {
  const search = buildQuery(query);
  return `${base}${path}${search ? `?${search}` : ''}`;
}

export interface RequestContext {
  token: string | null;
  /** The base the URL was built on, for the same-origin check of the token. */
  base: string;
  platform: string;
  version: string;
  deviceId: string;
}

export interface PreparedRequest {
  init: RequestInit;
  /** The read time-out to apply, or null (writes, or a caller's own signal). */
  timeoutMs: number | null;
}

export function formDataRefusal(url: string): Error {
  return new Error(`apiFetch ne téléverse pas de FormData (${url}) — utiliser uploadFile().`);
}

/**
 * Builds the fetch options for one attempt. Throws at once for a FormData body. The bearer
 * token is added only when the URL is on the service's own origin.
 */
export function prepareRequest(url: string, options: ApiFetchOptions, context: RequestContext): PreparedRequest {
  const { method: givenMethod, headers: givenHeaders, body, query: _query, signal, ...rest } = options;
  const method = (givenMethod ?? 'GET').toUpperCase();
  const write = isWrite(method);
  if (typeof FormData !== 'undefined' && body instanceof FormData) throw formDataRefusal(url);

  const headers = new Headers(givenHeaders);
  if (write && !headers.has('Content-Type')) headers.set('Content-Type', 'application/json');
  if (context.token && !headers.has('Authorization') && isServiceUrl(url, context.base)) {
    headers.set('Authorization', `Bearer ${context.token}`);
  }
  const standard: [string, string][] = [
    ['x-platform', context.platform],
    ['x-app-version', context.version],
    ['x-device-id', context.deviceId],
  ];
  for (const [name, value] of standard) if (!headers.has(name)) headers.set(name, value);

  let payload: string | undefined;
  if (body !== undefined && body !== null) payload = JSON.stringify(body);
  else if (write) payload = '{}';

  return {
    init: { ...rest, method, headers, body: payload, signal, credentials: 'include' },
    timeoutMs: !write && !signal ? kReadTimeoutMs : null,
  };
}

function currentContext(base: string): RequestContext {
  return {
    token: getAccessToken(),
    base,
    platform: platformName(),
    version: CLIENT_VERSION,
    deviceId: getDeviceId(),
  };
}

/** One attempt: the response with its body text, both under the read time-out when it applies. */
async function attempt(url: string, options: ApiFetchOptions, base: string): Promise<{ response: Response; body: string }> {
  const prepared = prepareRequest(url, options, currentContext(base));
  const timer = prepared.timeoutMs === null ? null : abortAfter(prepared.timeoutMs, `read timeout: ${url}`);
  try {
    const response = await fetch(url, timer ? { ...prepared.init, signal: timer.signal } : prepared.init);
    noteResponse();
    const body = response.status === 204 ? '' : await response.text();
    return { response, body };
  } finally {
    timer?.clear();
  }
}

function mayRenew(path: string, status: number): boolean {
  return status === 401 && !path.startsWith('/api/auth/');
}

function parseBody<T>(body: string): T {
  return (body === '' ? null : JSON.parse(body)) as T;
}

/**
 * Sends one JSON request to the service and answers the parsed body (undefined for 204).
 * Refusals raise ApiError; a failure to connect or the time-out is raised as it comes.
 */
export async function apiFetch<T = unknown>(path: string, options: ApiFetchOptions = {}): Promise<T> {
  const base = await resolveApiBase();
  const url = buildUrl(base, path, options.query);
  let { response, body } = await attempt(url, options, base);
  if (mayRenew(path, response.status)) {
    const renewed = await tokens.refreshAccessToken();
    if (renewed) ({ response, body } = await attempt(url, options, base));
  }
  if (!response.ok) {
    throw apiErrorFromBody(response.status, body);
  }
  if (response.status === 204) return undefined as T;
  return parseBody<T>(body);
}

/**
 * The Authorization header for a direct request (images, binary files) to the URL: present only
 * when a token exists and the URL is on the service's own origin.
 */
export function bearerHeaders(url: string): Record<string, string> {
  const token = getAccessToken();
  return token && isServiceUrl(url) ? { Authorization: `Bearer ${token}` } : {};
}
