// "Saisir un événement": the entries the situation allows, each opening the capture dialog, the
// crew relay after its question and the pilot's leaving at once.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirm, showActionError } from '../core/shell/dialogs';
import { useSession } from '../core/session/session';
import { Button } from '../core/ui/button';
import { Card } from '../core/ui/card';
import { randomUuid } from '../core/uuid';
import { hasCargoAboard, type Voyage, type VoyageEvent, type VoyageState, type VoyageStop } from '../voyages';
import { crewChange, createEvent } from './api/write-event';
import { allowedEntries, type EntryType } from './allowed-entries';
import { EventActionModal } from './event-action-modal';
import type { LockProgress } from './journal-types';
import { eventTypeKey } from './journal-line';
import { locksRemain } from './screen-values';

// The fuel entry opens the refill dialog of the fuel records, not built yet.
const kHidden: ReadonlySet<EntryType> = new Set(['fuel']);

export interface CapturePanelProps {
  voyage: Voyage;
  events: readonly VoyageEvent[];
  state: VoyageState;
  lockProgress: LockProgress | null | undefined;
  stops: readonly VoyageStop[];
  position?: { lat: number; lng: number } | null;
}

export function CapturePanel({ voyage, events, state, lockProgress, stops, position = null }: CapturePanelProps) {
  const { t } = useTranslation();
  const user = useSession((s) => s.user);
  const author = user ? `${user.firstName} ${user.lastName}`.trim() || null : null;
  const [open, setOpen] = useState<string | null>(null);
  const entries = allowedEntries({
    state, cargoAboard: hasCargoAboard(state), locksRemain: locksRemain(voyage.kind, lockProgress), ballast: !!voyage.is_ballast,
  }).filter((e) => !kHidden.has(e));

  const choose = async (entry: EntryType) => {
    try {
      if (entry === 'crew_change') {
        const ok = await confirm({ title: t('journal.crew.title'), message: t('journal.crew.message'), details: t('journal.crew.details'), confirmLabel: t('journal.crew.confirm') });
        if (ok) await crewChange(voyage.id, new Date().toISOString());
      } else if (entry === 'pilot_out') {
        const body = { id: randomUuid(), eventType: 'pilot_out', eventAt: new Date().toISOString(), ...(state.currentPilotName ? { description: state.currentPilotName } : {}) };
        await createEvent(voyage.id, body, t(eventTypeKey('pilot_out')), author);
      } else {
        setOpen(entry);
      }
    } catch (err) {
      await showActionError(err);
    }
  };

  return (
    <Card title={t('journal.capture.panel_title')}>
      <div className="hv-row hv-capture-buttons" data-testid="capture-panel">
        {entries.length === 0 && <span className="hv-muted">{t('journal.capture.none')}</span>}
        {entries.map((entry) => (
          <Button key={entry} variant="secondary" data-entry={entry} onClick={() => void choose(entry)}>{t(`journal.entry.${entry}`)}</Button>
        ))}
      </div>
      {open && <EventActionModal voyage={voyage} eventType={open} events={events} state={state} lockProgress={lockProgress} stops={stops} position={position} onClose={() => setOpen(null)} />}
    </Card>
  );
}
