// The text of the "L'action n'a pas abouti" dialog: the service's message, with the messages
// by field of a VALIDATION_ERROR; a failure's own message; otherwise "Erreur".
import { ApiError } from '../api/api-error';
import { commonFieldLabel, formErrors } from '../api/field-errors';

/** "boat_id" → "Bateau"; "engines.0.power" → "Moteurs → 0.power" style; unknown names as they are. */
export const fieldLabel = commonFieldLabel;

export function formatActionError(err: unknown): string {
  if (err instanceof ApiError && err.code !== 'VALIDATION_ERROR') return err.message;
  return formErrors(err).summary ?? '';
}
