// On the voyage screen, for those who manage sessions: the suggestion to open the crew day when
// the boat moves without one, or to close it once the boat has stopped. "Non" and a success hide
// it until the events give another suggestion.
import { useEffect, useReducer, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useSession } from '../core/session/session';
import { Button } from '../core/ui/button';
import { Checkbox, TextField } from '../core/ui/fields';
import { closeCrewSession } from './api/close-crew-session';
import { useCurrentSession, useLastSession } from './api/get-crew-session';
import { useEligibleMembers } from './api/get-eligible-members';
import { openCrewSession } from './api/open-crew-session';
import { askResume } from './ask-resume';
import { crewSelectionReducer, kEmptySelection } from './crew-selection';
import { fromLocalInput, localInputValue } from './crew-times';
import { personName } from './crew-types';
import { suggestPointage, type PointageSuggestion, type TimedEvent } from './pointage-suggestion';
import { useManagesCrew } from './use-crew-rights';
import { useCrewWrite } from './use-crew-write';

function Suggestion({ boatId, suggestion, onDone }: { boatId: string; suggestion: PointageSuggestion; onDone(): void }) {
  const { t } = useTranslation();
  const me = useSession((s) => s.user?.id ?? null);
  const opening = suggestion.kind === 'open';
  const last = useLastSession(boatId, opening);
  const eligible = useEligibleMembers(opening);
  const [state, dispatch] = useReducer(crewSelectionReducer, kEmptySelection);
  const [time, setTime] = useState(() => localInputValue(new Date(suggestion.at)));
  const { busy, run } = useCrewWrite(onDone);
  useEffect(() => {
    if (opening && eligible.isSuccess && last.isSuccess) dispatch({ type: 'prefill', last: last.data, currentUserId: me, eligible: eligible.data });
  }, [opening, eligible.isSuccess, eligible.data, last.isSuccess, last.data, me]);

  const confirmIt = async () => {
    const at = fromLocalInput(time);
    if (!at) return;
    if (!opening) return run(() => closeCrewSession(boatId, '', at, t('crew.labels.end_voyage')));
    const members = state.selected.length > 0 ? state.selected : me ? [me] : [];
    const captain = state.captain && members.includes(state.captain) ? state.captain : members[0];
    const body = { member_user_ids: members, captain_user_id: captain, start_location_name: null, start_latitude: null, start_longitude: null };
    return run(() => openCrewSession(boatId, { body, startedAt: at, lastSession: last.data }, t('crew.labels.start_voyage'), askResume));
  };

  return (
    <section className="hv-card hv-stack-sm" data-testid="day-pointage-suggestion" data-kind={suggestion.kind}>
      <h2 className="hv-card__title">{opening ? t('crew.suggestion.open_title') : t('crew.suggestion.close_title')}</h2>
      <p>{opening ? t('crew.suggestion.open_message') : t('crew.suggestion.close_message')}</p>
      <TextField label={opening ? t('crew.dialog.start') : t('crew.end.time')} type="datetime-local" name="suggested_at" value={time} onChange={(event) => setTime(event.target.value)} />
      {opening && (
        <div className="hv-stack-sm">
          <span className="hv-field__label">{t('crew.suggestion.crew')}</span>
          {(eligible.data ?? []).map((m) => (
            <Checkbox key={m.id} label={personName(m) ?? t('crew.no_name')} checked={state.selected.includes(m.id)} onChange={() => dispatch({ type: 'toggle', userId: m.id })} />
          ))}
        </div>
      )}
      <div className="hv-row">
        <Button onClick={onDone}>{t('crew.suggestion.no')}</Button>
        <Button variant="primary" busy={busy} onClick={() => void confirmIt()}>{opening ? t('crew.suggestion.start') : t('crew.suggestion.close')}</Button>
      </div>
    </section>
  );
}

export function DayPointageSuggestion({ boatId, events }: { boatId: string; events: readonly TimedEvent[] }) {
  const manages = useManagesCrew();
  const current = useCurrentSession(boatId, manages);
  const [dismissed, setDismissed] = useState<string | null>(null);
  if (!manages || !current.isSuccess) return null;
  const suggestion = suggestPointage(events, current.data?.started_at ?? null, new Date());
  if (!suggestion || suggestion.id === dismissed) return null;
  return <Suggestion key={suggestion.id} boatId={boatId} suggestion={suggestion} onDone={() => setDismissed(suggestion.id)} />;
}
