// The start, end and cancel flows of a voyage, shared by the voyage cards and the voyage screen:
// the readings dialog, the end rule, the end confirmation and the maintenance notice.
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { ApiError } from '../core/api/api-error';
import i18n from '../core/i18n/i18n';
import { formatActionError } from '../core/shell/action-error';
import { confirm, showActionError, showAlert } from '../core/shell/dialogs';
import { toast } from '../core/ui/toast';
import { cachedVoyage } from './api/cached-voyage';
import { cancelVoyage } from './api/cancel-voyage';
import { endVoyage } from './api/end-voyage';
import { fetchVoyage } from './api/get-voyage';
import { fetchEvents } from './api/get-voyage-events';
import { startVoyage } from './api/start-voyage';
import { maintenanceNotice, maintenanceParts } from './maintenance-notice';
import { endSetup, otherRunningVoyage, startSetup } from './readings-setup';
import { readingsBody, type ReadingsResult } from './voyage-readings';
import { VoyageStartEndDialog, type StartEndSetup } from './voyage-start-end-dialog';
import { canEndVoyage, deriveVoyageState } from './voyage-state';
import { kVoyagesPaths } from './paths';
import type { MaintenanceDue, Voyage, VoyageEvent } from './voyage-types';

interface Open {
  voyage: Voyage;
  setup: StartEndSetup;
}

async function showMaintenance(due: MaintenanceDue[]): Promise<void> {
  const notice = maintenanceNotice(due);
  if (!notice) return;
  const t = i18n.t.bind(i18n);
  const lines = notice.items.map((item) => {
    const parts = maintenanceParts(item).map((p) => t(p.key, p.values)).join(', ');
    return `${item.name}${item.boat_name ? ` — ${item.boat_name}` : ''}${parts ? `: ${parts}` : ''}`;
  });
  await showAlert({
    title: t(notice.overdue ? 'voyages.maintenance.title_overdue' : 'voyages.maintenance.title_upcoming'),
    variant: notice.overdue ? 'danger' : 'warning',
    message: lines.join('\n'),
    details: t('voyages.maintenance.details'),
    confirmLabel: t('voyages.maintenance.ok'),
  });
}

/** The voyage and its journal from the service; with no connection, as this device last saw them. */
async function endContext(voyage: Voyage): Promise<{ fresh: Voyage; events: VoyageEvent[] | null }> {
  try {
    const [fresh, events] = await Promise.all([fetchVoyage(voyage.id), fetchEvents(voyage.id)]);
    return { fresh, events };
  } catch (err) {
    if (err instanceof ApiError) throw err;
    const cached = cachedVoyage(voyage.id);
    return { fresh: cached.voyage ?? voyage, events: cached.events ?? null };
  }
}

export interface VoyageActionsOptions {
  /**
   * The voyage screen's start: the dialog names the earlier voyage whose end prefilled it, and a
   * refused start is kept in `startFailure` for the screen to show.
   */
  screen?: boolean;
}

export function useVoyageActions(options: VoyageActionsOptions = {}): {
  start(voyage: Voyage): Promise<void>;
  end(voyage: Voyage): Promise<void>;
  cancel(voyage: Voyage): Promise<void>;
  busyId: string | null;
  dialog: ReactNode;
  /** The last refused start (screen mode): its voyage and message, until the next start. */
  startFailure: { voyageId: string; message: string } | null;
} {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [open, setOpen] = useState<Open | null>(null);
  const [busyId, setBusyId] = useState<string | null>(null);
  const [startFailure, setStartFailure] = useState<{ voyageId: string; message: string } | null>(null);
  const screen = options.screen ?? false;

  const withBusy = async (voyage: Voyage, work: () => Promise<void>) => {
    setBusyId(voyage.id);
    try {
      await work();
    } catch (err) {
      await showActionError(err);
    } finally {
      setBusyId(null);
    }
  };

  const start = (voyage: Voyage) => withBusy(voyage, async () => {
    const [running, setup] = await Promise.all([otherRunningVoyage(voyage), startSetup(voyage.boat_id, screen)]);
    // Another voyage under way on the boat: said before any reading is typed.
    if (running) {
      await showAlert({ title: t('voyages.actions.start_blocked_title'), message: t('api.codes.VOYAGE_ALREADY_IN_PROGRESS', { reference: running.reference ?? '' }), variant: 'warning' });
      return;
    }
    setOpen({ voyage, setup });
  });

  const end = (voyage: Voyage) => withBusy(voyage, async () => {
    const { fresh, events } = await endContext(voyage);
    // Without a journal (offline, never read here) the end rule is left to the service, which
    // checks it again when the queued end arrives.
    const decision = events ? canEndVoyage(deriveVoyageState(events)) : { allowed: true as const };
    if (!decision.allowed) {
      await showAlert({ title: t('voyages.end.blocked_title'), message: t(decision.reason), variant: 'warning' });
      return;
    }
    const ok = await confirm({
      title: t('voyages.end.confirm_title'),
      message: `${t('voyages.end.confirm_message', { reference: fresh.reference })}\n\n${t('voyages.end.confirm_logbook')}`,
      details: t('voyages.end.confirm_details'),
      confirmLabel: t('voyages.end.confirm_button'),
    });
    if (!ok) return;
    setOpen({ voyage: fresh, setup: await endSetup(fresh) });
  });

  const cancel = async (voyage: Voyage) => {
    const ok = await confirm({
      title: t('voyages.cancel.title'),
      message: t('voyages.cancel.message', { reference: voyage.reference }),
      variant: 'danger',
      confirmLabel: t('voyages.cancel.confirm'),
      cancelLabel: t('voyages.cancel.keep'),
    });
    if (!ok) return;
    await withBusy(voyage, () => cancelVoyage(voyage.id, t('voyages.cancel.reason_default')));
  };

  // A refusal stays in the dialog, on the fields it names.
  const onConfirm = async (result: ReadingsResult) => {
    if (!open) return;
    const { voyage, setup } = open;
    if (setup.mode === 'start') {
      setStartFailure(null);
      try {
        await startVoyage(voyage.id, voyage.boat_id, readingsBody('start', result));
      } catch (err) {
        if (screen) setStartFailure({ voyageId: voyage.id, message: formatActionError(err) });
        throw err;
      }
      setOpen(null);
      toast(t('voyages.done.started', { reference: voyage.reference }), 'success');
      navigate(kVoyagesPaths.voyage.to({ id: voyage.id }));
    } else {
      const due = await endVoyage(voyage.id, voyage.boat_id, readingsBody('end', result));
      setOpen(null);
      toast(t('voyages.done.ended', { reference: voyage.reference }), 'success');
      await showMaintenance(due);
    }
  };

  const dialog = open && (
    <VoyageStartEndDialog key={open.voyage.id + open.setup.mode} setup={open.setup} onConfirm={onConfirm} onClose={() => setOpen(null)} />
  );
  return { start, end, cancel, busyId, dialog, startFailure };
}
