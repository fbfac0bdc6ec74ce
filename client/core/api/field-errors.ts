// A refusal the service tied to fields, laid out for a form: each message on the form's own field,
// and what no field of the form shows in one line under the form, named with the form's labels.
// A VALIDATION_ERROR carries {field: [message, …]}; a conflict on one identifier (ENI, MMSI…)
// names it in `details.field` and its translated message belongs to that field.
import i18n from '../i18n/i18n';
import { ApiError, type ErrorDetails } from './api-error';

/** The messages of a VALIDATION_ERROR's details, by wire field, empty lists left out. */
export function validationMessages(details: ErrorDetails | undefined): [string, string[]][] {
  if (!details) return [];
  return Object.entries(details).flatMap(([field, value]): [string, string[]][] => {
    if (!Array.isArray(value)) return [];
    const messages = value.filter((m): m is string => typeof m === 'string' && m !== '');
    return messages.length ? [[field, messages]] : [];
  });
}

/** How a form reads the service's field names. */
export interface FormFieldMap {
  /** The form's field showing a wire field ("engineHoursStart" → "hours"); null: none of its fields. */
  field(wire: string): string | null;
  /** The form's label of a wire field it does not show; absent: the interface's common labels. */
  label?(wire: string): string | null;
}

export interface FormErrors {
  /** Messages by form field, joined when a field has several. */
  fields: Record<string, string>;
  /** The line under the form: the message, and the messages no field shows with their labels; null when every message is on a field. */
  summary: string | null;
}

/** "boat_id" → "Bateau"; "engines.0.power" → "Moteurs → 0.power"; a name without a label stays as it is. */
export function commonFieldLabel(wire: string): string {
  const [head, ...rest] = wire.split('.');
  const key = `fields.${head}`;
  const label = i18n.exists(key) ? i18n.t(key) : head;
  return rest.length ? `${label} → ${rest.join('.')}` : label;
}

function fieldMessagesOf(err: ApiError): [string, string[]][] {
  if (err.code === 'VALIDATION_ERROR') return validationMessages(err.details);
  const field = err.details?.field;
  return typeof field === 'string' && field !== '' ? [[field, [err.message]]] : [];
}

/**
 * Places an error on a form. Without a map every message stays in the summary, each under the
 * common label of its field. Any other failure than an ApiError is the summary alone.
 */
export function formErrors(err: unknown, map?: FormFieldMap): FormErrors {
  if (!(err instanceof ApiError)) {
    return { fields: {}, summary: err instanceof Error && err.message ? err.message : i18n.t('dialog.error_fallback') };
  }
  const fields: Record<string, string> = {};
  const rest: string[] = [];
  const byField = fieldMessagesOf(err);
  for (const [wire, messages] of byField) {
    const target = map?.field(wire) ?? null;
    if (target !== null) {
      fields[target] = fields[target] ? `${fields[target]}, ${messages.join(', ')}` : messages.join(', ');
    } else {
      rest.push(`${map?.label?.(wire) ?? commonFieldLabel(wire)} : ${messages.join(', ')}`);
    }
  }
  if (byField.length === 0) return { fields, summary: err.message };
  if (rest.length === 0) return { fields, summary: null };
  return { fields, summary: err.code === 'VALIDATION_ERROR' ? `${err.message} — ${rest.join(' · ')}` : err.message };
}

/** A map over a fixed table of wire names; the others by `fallback`, else shown under the form. */
export function fieldTable(table: Record<string, string>, fallback?: (wire: string) => string | null, label?: (wire: string) => string | null): FormFieldMap {
  return {
    field: (wire) => table[wire] ?? fallback?.(wire) ?? null,
    label,
  };
}
