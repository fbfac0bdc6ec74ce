// The start or edit dialog of a boat's crew day: who is aboard, the captain, the boarding place
// and the start time. A new day goes through startCrewDay with the last session; an edit of the
// open session is sent without it (no question).
import { useEffect, useReducer, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '../core/i18n/format';
import { useSession } from '../core/session/session';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Checkbox, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { useEligibleMembers } from './api/get-eligible-members';
import { openCrewSession } from './api/open-crew-session';
import { askResume } from './ask-resume';
import { canSave, crewSelectionReducer, kEmptySelection, orderedMembers, selectionOfSession } from './crew-selection';
import { fromLocalInput, localInputValue, notAfterNow } from './crew-times';
import { personName, type CrewSession } from './crew-types';
import { useCrewWrite } from './use-crew-write';

export const kPrefillWaitMs = 2_500;

export interface CrewDialogProps {
  boatId: string;
  boatName: string;
  /** The open session to edit; null to start a day. */
  open: CrewSession | null;
  last: CrewSession | null | undefined;
  lastKnown: boolean;
  label: string;
  onClose(): void;
}

export function CrewDialog({ boatId, boatName, open, last, lastKnown, label, onClose }: CrewDialogProps) {
  const { t } = useTranslation();
  const me = useSession((s) => s.user?.id ?? null);
  const eligible = useEligibleMembers();
  const members = eligible.data ?? [];
  const [state, dispatch] = useReducer(crewSelectionReducer, open ? selectionOfSession(open) : kEmptySelection);
  const [start, setStart] = useState(() => localInputValue(open ? new Date(open.started_at) : new Date()));
  const { busy, run } = useCrewWrite(onClose);
  const [waited, setWaited] = useState(false);

  useEffect(() => {
    const timer = setTimeout(() => setWaited(true), kPrefillWaitMs);
    return () => clearTimeout(timer);
  }, []);
  useEffect(() => {
    if ((eligible.isSuccess && lastKnown) || waited) dispatch({ type: 'prefill', last, currentUserId: me, eligible: members });
  }, [eligible.isSuccess, lastKnown, waited, last, me, members]);

  // A time after now is refused: the minute of now is the latest.
  const chosen = notAfterNow(fromLocalInput(start));
  const save = async () => {
    const captain = state.captain;
    if (!canSave(state) || !chosen || !captain) return;
    const place = state.place.trim();
    const body = { member_user_ids: state.selected, captain_user_id: captain, start_location_name: place || null, start_latitude: null, start_longitude: null };
    await run(() => openCrewSession(boatId, { body, startedAt: chosen, lastSession: open ? null : last }, label, askResume));
  };

  return (
    <Modal
      title={t('crew.dialog.title', { boat: boatName })}
      onClose={onClose}
      size="medium"
      footer={
        <>
          <Button onClick={onClose}>{t('crew.cancel')}</Button>
          <Button variant="primary" busy={busy} disabled={!canSave(state) || !chosen} onClick={() => void save()}>{t('crew.dialog.save')}</Button>
        </>
      }
    >
      <div className="hv-stack" data-testid="crew-dialog">
        {open && <Notice tone="info">{t('crew.dialog.edit_notice')}</Notice>}
        {state.prefilledFrom && <p className="hv-muted">{t('crew.dialog.prefilled', { date: formatDate(state.prefilledFrom) })}</p>}
        <ul className="hv-crew-pick">
          {orderedMembers(members, state).map((m) => {
            const selected = state.selected.includes(m.id);
            const roles = (m.roles ?? []).map((r) => r.name).join(' · ');
            return (
              <li key={m.id} className="hv-row" data-member-id={m.id}>
                <Checkbox
                  label={`${personName(m) ?? t('crew.no_name')}${m.id === me ? ` ${t('crew.dialog.you')}` : ''}`}
                  checked={selected}
                  onChange={() => dispatch({ type: 'toggle', userId: m.id })}
                />
                {roles && <span className="hv-muted">{roles}</span>}
                {selected && (state.captain === m.id ? (
                  <Badge tone="info">{t('crew.captain')}</Badge>
                ) : (
                  <Button variant="ghost" onClick={() => dispatch({ type: 'captain', userId: m.id })}>{t('crew.dialog.make_captain')}</Button>
                ))}
              </li>
            );
          })}
        </ul>
        <p className="hv-muted">{t('crew.dialog.selected', { count: state.selected.length })}</p>
        <TextField label={t('crew.dialog.place')} name="start_location_name" value={state.place} onChange={(event) => dispatch({ type: 'place', value: event.target.value })} />
        <TextField
          label={<>{t('crew.dialog.start')} <span className="hv-muted">{t('crew.dialog.start_hint')}</span></>}
          type="datetime-local"
          name="started_at"
          value={start}
          max={localInputValue(new Date())}
          onChange={(event) => setStart(event.target.value)}
        />
      </div>
    </Modal>
  );
}
