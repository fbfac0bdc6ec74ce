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
  /** With VALIDATION_ERROR: per field, the code and values of each message of `details` (null: none). */
  fieldCodes?: Record<string, unknown>;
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
    fieldCodes: isObject(source.field_codes) ? source.field_codes : undefined,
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
  return decodeErrorValue(parsed);
}

/** Decodes an already parsed error body, as `decodeErrorBody` does. */
export function decodeErrorValue(parsed: unknown): DecodedError {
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

function fieldMessageText(message: unknown, coded: unknown): unknown {
  if (!isObject(coded) || typeof coded.code !== 'string') return message;
  const key = `api.field_codes.${coded.code}`;
  if (!i18n.exists(key)) return message;
  const { code: _code, ...values } = coded;
  return i18n.t(key, { ...values, defaultValue: message });
}

/**
 * The field messages of a VALIDATION_ERROR in the interface language: each message whose code
 * has a text under api.field_codes.<code> takes it; the others stay as the service wrote them.
 */
export function translateFieldMessages(details: ErrorDetails | undefined, fieldCodes: Record<string, unknown> | undefined): ErrorDetails | undefined {
  if (!details || !fieldCodes) return details;
  return Object.fromEntries(
    Object.entries(details).map(([field, messages]) => {
      const codes = fieldCodes[field];
      if (!Array.isArray(messages) || !Array.isArray(codes)) return [field, messages];
      return [field, messages.map((message, i) => fieldMessageText(message, codes[i]))];
    }),
  );
}

export function toApiError(status: number, decoded: DecodedError): ApiError {
  const message = translateErrorMessage(decoded.code, decoded.message, decoded.details);
  const details = decoded.code === 'VALIDATION_ERROR' ? translateFieldMessages(decoded.details, decoded.fieldCodes) : decoded.details;
  return new ApiError(status, decoded.code, message, details);
}

/** The ApiError for a refused response with the given body text. */
export function apiErrorFromBody(status: number, body: string): ApiError {
  return toApiError(status, decodeErrorBody(body));
}
