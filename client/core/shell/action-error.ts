// The text of the "L'action n'a pas abouti" dialog: the service's message, with the messages
// by field of a VALIDATION_ERROR; a failure's own message; otherwise "Erreur".
import { ApiError } from '../api/api-error';
import { formErrors } from '../api/field-errors';

export function formatActionError(err: unknown): string {
  if (err instanceof ApiError && err.code !== 'VALIDATION_ERROR') return err.message;
  return formErrors(err).summary ?? '';
}
