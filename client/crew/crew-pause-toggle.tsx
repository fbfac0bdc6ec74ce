// On the voyage screen, for those who manage sessions while the boat's day is open: the crew
// pause, started with the reason "Pause équipe" and ended with "Reprendre".
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showActionError } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { useCurrentSession } from './api/get-crew-session';
import { runningPause, useSessionPauses } from './api/get-session-pauses';
import { endPause, kCrewPauseReason, startPause } from './api/write-crew-pauses';
import { useManagesCrew } from './use-crew-rights';

export function CrewPauseToggle({ boatId }: { boatId: string }) {
  const { t } = useTranslation();
  const manages = useManagesCrew();
  const session = useCurrentSession(boatId, manages).data ?? null;
  const pauses = useSessionPauses(boatId, manages && !!session).data ?? [];
  const [busy, setBusy] = useState(false);
  if (!manages || !session) return null;
  const running = runningPause(pauses, null);
  const toggle = async () => {
    setBusy(true);
    try {
      if (running) await endPause(boatId, running.id);
      else await startPause(boatId, { reason: kCrewPauseReason });
    } catch (err) {
      await showActionError(err, t('crew.pause_error'));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Button busy={busy} data-testid="crew-pause-toggle" onClick={() => void toggle()}>
      {running ? t('crew.card.resume') : t('crew.card.pause')}
    </Button>
  );
}
