// The text of the "L'action n'a pas abouti" dialog: the service's message, with the messages
// by field of a VALIDATION_ERROR; a failure's own message; otherwise "Erreur".
import { ApiError } from '../api/api-error';
import i18n from '../i18n/i18n';

/** "boat_id" → "Bateau"; "engines.0.power" → "Moteurs → 0.power" style; unknown names as they are. */
export function fieldLabel(field: string): string {
  const [head, ...rest] = field.split('.');
  const key = `fields.${head}`;
  const label = i18n.exists(key) ? i18n.t(key) : head;
  return rest.length ? `${label} → ${rest.join('.')}` : label;
}

function fieldMessages(details: Record<string, unknown> | undefined): [string, string[]][] {
  if (!details) return [];
  return Object.entries(details).flatMap(([field, value]): [string, string[]][] => {
    if (!Array.isArray(value)) return [];
    const messages = value.filter((m): m is string => typeof m === 'string' && m !== '');
    return messages.length ? [[field, messages]] : [];
  });
}

export function formatActionError(err: unknown): string {
  if (err instanceof ApiError) {
    const fields = err.code === 'VALIDATION_ERROR' ? fieldMessages(err.details) : [];
    if (fields.length === 0) return err.message;
    const parts = fields.map(([field, messages]) => `${fieldLabel(field)} : ${messages.join(', ')}`);
    return `${err.message} — ${parts.join(' · ')}`;
  }
  if (err instanceof Error && err.message) return err.message;
  return i18n.t('dialog.error_fallback');
}
