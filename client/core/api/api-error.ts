// A call the service refused: its code, HTTP status, details and the translated message.
// Any other failure (no connection, time-out) is not an ApiError; the offline queue relies on
// telling the two apart by type.
import i18n from '../i18n/i18n';

export type ErrorDetails = Record<string, unknown>;

export class ApiError extends Error {
  readonly code: string;
  readonly status: number;
  readonly details?: ErrorDetails;

  constructor(status: number, code: string, message: string, details?: ErrorDetails) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

/**
 * A refusal that says "not now" rather than "no": server errors, time-outs, rate limits, an
 * error page that is not the service's JSON, and a replay that arrived while the first attempt
 * of the same idempotency key is still running. Writes kept for replay stay queued on these.
 */
export function isTransientApiError(err: unknown): boolean {
  if (!(err instanceof ApiError)) return false;
  if (err.status >= 500 || err.status === 408 || err.status === 425 || err.status === 429) return true;
  return err.code === 'IDEMPOTENCY_IN_PROGRESS' || err.code === 'NETWORK_ERROR';
}

export interface DecodedError {
  code: string;
  message: string;
  details?: ErrorDetails;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value.length > 0 ? value : undefined;
}

function fromObject(source: Record<string, unknown>): DecodedError {
  return {
    code: text(source.code) ?? 'UNKNOWN',
    message: text(source.message) ?? i18n.t('api.error_generic'),
    details: isObject(source.details) ? source.details : undefined,
  };
}

/**
 * Decodes a non-2xx body: `{"error":{code,message,details}}`, a flat `{code,message}`, or
 * anything else. A body that is not JSON gives NETWORK_ERROR with the generic message.
 */
export function decodeErrorBody(body: string): DecodedError {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return { code: 'NETWORK_ERROR', message: i18n.t('api.error_generic') };
  }
  if (!isObject(parsed)) return fromObject({});
  return fromObject(isObject(parsed.error) ? parsed.error : parsed);
}

/**
 * The text under api.codes.<code>, interpolated with the details; else the service's message.
 * A refusal naming its field, reason or status (`details.field` "eni", `details.reason`
 * "chartered", `details.status` "completed") takes the text given for it when there is one
 * (api.codes.<code>_<value>).
 */
export function translateErrorMessage(code: string, message: string, details?: ErrorDetails): string {
  const key = `api.codes.${code}`;
  if (!code || !i18n.exists(key)) return message;
  const context = [details?.field, details?.reason, details?.status].find((v): v is string => typeof v === 'string' && i18n.exists(`${key}_${v}`));
  return i18n.t(key, { ...details, context, defaultValue: message });
}

export function toApiError(status: number, decoded: DecodedError): ApiError {
  const message = translateErrorMessage(decoded.code, decoded.message, decoded.details);
  return new ApiError(status, decoded.code, message, decoded.details);
}

/** The ApiError for a refused response with the given body text. */
export function apiErrorFromBody(status: number, body: string): ApiError {
  return toApiError(status, decodeErrorBody(body));
}
