// The fleet forms' and lists' shared moves: a submission with its busy flag and error text, and a
// deletion after confirmation that refreshes one query.
import { useCallback, useState } from 'react';
import { apiFetch } from '../core/api/api-fetch';
import { invalidate } from '../core/api/invalidate';
import i18n from '../core/i18n/i18n';
import { formatActionError } from '../core/shell/action-error';
import { confirm, showActionError } from '../core/shell/dialogs';

export function useSubmit() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  /** Runs the work; a failure shows as `error` (and runs `onFail`, e.g. to reread stale data). */
  const run = useCallback(async (work: () => Promise<void>, onFail?: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (err) {
      setError(formatActionError(err));
      await onFail?.();
    } finally {
      setBusy(false);
    }
  }, []);
  return { busy, error, setError, run };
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
