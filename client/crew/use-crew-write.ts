// A crew write made from a dialog: busy while it runs; a write kept for later says so; a refusal
// or failure shows "Une erreur est survenue" with its message. `done` runs once the write was
// sent or queued, not when it opened nothing (a same-day question closed unanswered).
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { OfflineMutateResult } from '../core/offline/offline';
import { showActionError } from '../core/shell/dialogs';
import { toast } from '../core/ui/toast';

export function useCrewWrite(done: () => void) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<OfflineMutateResult<unknown> | null | void>) => {
    setBusy(true);
    try {
      const result = await work();
      if (result === null) return;
      if (result?.status === 'queued') toast(t('crew.queued'), 'info');
      done();
    } catch (err) {
      await showActionError(err, t('crew.error_title'));
    } finally {
      setBusy(false);
    }
  };
  return { busy, run };
}
