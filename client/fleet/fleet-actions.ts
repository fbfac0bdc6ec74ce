// The fleet forms' and lists' shared moves: a submission with its busy flag and error text, and a
// deletion after confirmation that refreshes one query.
import { useCallback, useState } from 'react';
import { apiFetch } from '../core/api/api-fetch';
import { invalidate } from '../core/api/invalidate';
import i18n from '../core/i18n/i18n';
import { formErrors, type FormFieldMap } from '../core/api/field-errors';
import { confirm, showActionError } from '../core/shell/dialogs';
import { toast } from '../core/ui/toast';

/**
 * A form's submission. A refusal goes on the form's fields that `fields` maps (`fieldErrors`), the
 * rest in `error`; a success says so.
 */
export function useSubmit(fields?: FormFieldMap) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [fieldErrors, setFieldErrors] = useState<Record<string, string>>({});
  /** Runs the work; a failure shows as `error` (and runs `onFail`, e.g. to reread stale data). */
  const run = useCallback(async (work: () => Promise<void>, onFail?: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    setFieldErrors({});
    try {
      await work();
      toast(i18n.t('fleet.done.recorded'), 'success');
    } catch (err) {
      const placed = formErrors(err, fields);
      setFieldErrors(placed.fields);
      setError(placed.summary);
      await onFail?.();
    } finally {
      setBusy(false);
    }
  }, [fields]);
  return { busy, error, setError, fieldErrors, run };
}

/** Asks, deletes, rereads the query; a refusal shows in the error dialog. */
export async function confirmDelete(question: { title: string; message?: string }, path: string, refresh: readonly unknown[]): Promise<void> {
  if (!(await confirm({ ...question, variant: 'danger', confirmLabel: i18n.t('fleet.actions.delete') }))) return;
  try {
    await apiFetch(path, { method: 'DELETE' });
    await invalidate(refresh);
  } catch (err) {
    await showActionError(err);
  }
}
