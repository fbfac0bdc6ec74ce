// "Historique d'équipage": a boat's last 15 sessions, each unfolding into its times, members,
// replacements and pauses. With "voyage_event:create" every time shown is corrected in place.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDateTime } from '../core/i18n/format';
import { useCan } from '../core/session/session';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Loading } from '../core/ui/loading';
import { Modal } from '../core/ui/modal';
import { correctCrewTime, type TimeTarget } from './api/correct-crew-times';
import { useSessionHistory } from './api/get-session-history';
import { fromLocalInput, localInputValue, sessionDuration, type DurationText } from './crew-times';
import { personName, type CrewSession } from './crew-types';

const shortStamp = (instant: string) => formatDateTime(instant, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });

export function useDurationText(): (d: DurationText) => string {
  const { t } = useTranslation();
  return (d) => (d.key === 'hours_minutes' ? t('crew.duration.hours_minutes', { h: d.h, m: d.m }) : t(`crew.duration.${d.key}`, { count: d.count }));
}

function EditableTime({ boatId, value, target, editable }: { boatId: string; value: string | null; target: TimeTarget; editable: boolean }) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  if (!editing) {
    const shown = value ? shortStamp(value) : t('crew.history.running');
    if (!editable || !value) return <span>{shown}</span>;
    return (
      <button type="button" className="hv-link-button" title={t('crew.history.correct')} onClick={() => { setText(localInputValue(new Date(value))); setError(null); setEditing(true); }}>
        {shown}
      </button>
    );
  }
  const send = async () => {
    const at = fromLocalInput(text);
    if (!at) return setError(t('crew.history.required'));
    try {
      await correctCrewTime(boatId, target, at);
      setEditing(false);
    } catch (err) {
      setError(err instanceof Error ? err.message : String(err));
    }
  };
  return (
    <span className="hv-row hv-crew-time-edit">
      <input className="hv-input" type="datetime-local" aria-label={t('crew.history.correct')} value={text} onChange={(event) => { setText(event.target.value); setError(null); }} />
      <Button variant="primary" onClick={() => void send()}>{t('crew.history.save')}</Button>
      <Button variant="ghost" onClick={() => setEditing(false)}>{t('crew.cancel')}</Button>
      {error && <span className="hv-danger" role="alert">{error}</span>}
    </span>
  );
}

function SessionItem({ boatId, session, editable }: { boatId: string; session: CrewSession; editable: boolean }) {
  const { t } = useTranslation();
  const duration = useDurationText();
  const [open, setOpen] = useState(false);
  const pauses = session.pauses ?? [];
  const present = session.members.filter((m) => !m.left_at);
  const gone = session.members.filter((m) => m.left_at);
  const nameOf = (userId: string | null) => personName(session.members.find((m) => m.user_id === userId)) ?? t('crew.no_name');
  const summary = [t('crew.history.captain', { name: nameOf(session.captain_user_id) }), t('crew.history.members', { count: present.length })];
  if (pauses.length > 0) summary.push(t('crew.history.pauses', { count: pauses.length }));
  const places = [session.start_location_name, session.end_location_name && session.end_location_name !== session.start_location_name ? session.end_location_name : null].filter(Boolean).join(' → ');
  return (
    <li className="hv-crew-history__item" data-session-id={session.id}>
      <button type="button" className="hv-link-button hv-row" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className="hv-strong">{shortStamp(session.started_at)} · {duration(sessionDuration(session.started_at, session.ended_at, new Date()))}</span>
        {!session.ended_at && <Badge tone="info">{t('crew.history.open')}</Badge>}
        {session.end_reason === 'crew_relay' && <Badge>{t('crew.history.relay')}</Badge>}
      </button>
      <div className="hv-muted">{summary.join(' · ')}</div>
      {places && <div className="hv-muted">{places}</div>}
      {open && (
        <div className="hv-stack-sm hv-crew-history__detail">
          <h4>{t('crew.history.times')}</h4>
          <div className="hv-row">
            <EditableTime boatId={boatId} value={session.started_at} target={{ kind: 'session', sessionId: session.id, field: 'started_at' }} editable={editable} />
            <span>→</span>
            <EditableTime boatId={boatId} value={session.ended_at} target={{ kind: 'session', sessionId: session.id, field: 'ended_at' }} editable={editable} />
          </div>
          <h4>{t('crew.history.present')}</h4>
          <ul>
            {present.map((m) => (
              <li key={m.user_id} className="hv-row">
                <span>{personName(m) ?? t('crew.no_name')}</span>
                {m.user_id === session.captain_user_id && <span className="hv-muted">{t('crew.history.captain_mark')}</span>}
                <span className="hv-muted">{t('crew.history.boarded')}</span>
                <EditableTime boatId={boatId} value={m.joined_at} target={{ kind: 'member', sessionId: session.id, userId: m.user_id, field: 'joined_at' }} editable={editable} />
              </li>
            ))}
          </ul>
          {gone.length > 0 && (
            <>
              <h4>{t('crew.history.gone')}</h4>
              <ul>
                {gone.map((m) => (
                  <li key={m.user_id}>
                    {personName(m) ?? t('crew.no_name')} · {m.joined_at ? shortStamp(m.joined_at) : '—'} → {m.left_at ? shortStamp(m.left_at) : '—'}
                    {m.replaced_by_user_id && ` · ${t('crew.history.replaced_by', { name: nameOf(m.replaced_by_user_id) })}`}
                  </li>
                ))}
              </ul>
            </>
          )}
          {pauses.length > 0 && (
            <>
              <h4>{t('crew.history.pauses_title')}</h4>
              <ul>
                {pauses.map((p) => (
                  <li key={p.id} className="hv-row">
                    <span>{p.member_user_id ? nameOf(p.member_user_id) : t('crew.history.whole_crew')}</span>
                    <EditableTime boatId={boatId} value={p.started_at} target={{ kind: 'pause', pauseId: p.id, field: 'started_at' }} editable={editable} />
                    <span>→</span>
                    <EditableTime boatId={boatId} value={p.ended_at} target={{ kind: 'pause', pauseId: p.id, field: 'ended_at' }} editable={editable} />
                    <span className="hv-muted">{duration(sessionDuration(p.started_at, p.ended_at, new Date()))}{p.reason ? ` (${p.reason})` : ''}</span>
                  </li>
                ))}
              </ul>
            </>
          )}
        </div>
      )}
    </li>
  );
}

export function CrewSessionHistoryModal({ boatId, boatName, onClose }: { boatId: string; boatName: string; onClose(): void }) {
  const { t } = useTranslation();
  const history = useSessionHistory(boatId);
  const editable = useCan('voyage_event:create');
  return (
    <Modal title={t('crew.history.title', { boat: boatName })} onClose={onClose} size="large">
      {history.isPending ? (
        <Loading />
      ) : (history.data ?? []).length === 0 ? (
        <p className="hv-muted">{t('crew.history.empty')}</p>
      ) : (
        <ul className="hv-crew-history" data-testid="crew-history">
          {(history.data ?? []).map((s) => <SessionItem key={s.id} boatId={boatId} session={s} editable={editable} />)}
        </ul>
      )}
    </Modal>
  );
}
