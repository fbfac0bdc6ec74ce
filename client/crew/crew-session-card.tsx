// "Équipage à bord" on the dashboard: one block per boat in service (the PC's boat only for a
// crew scoped to it) with the day's crew, its pauses and the start, edit, pause, replace and end
// actions for those who manage sessions, and the warnings of a day left open too long.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { formatDateTime, formatTime } from '../core/i18n/format';
import { useCan } from '../core/session/session';
import { showActionError } from '../core/shell/dialogs';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Notice } from '../core/ui/notice';
import { useBoats } from '../fleet';
import { useCurrentSession, useLastSession } from './api/get-crew-session';
import { useEligibleMembers } from './api/get-eligible-members';
import { runningPause, useSessionPauses } from './api/get-session-pauses';
import { endPause, kCrewPauseReason, startPause } from './api/write-crew-pauses';
import { CrewDialog } from './crew-dialog';
import { CrewSessionHistoryModal } from './crew-history-modal';
import { openHours, parisDate } from './crew-times';
import { personName, type CrewSession } from './crew-types';
import { EndDayDialog } from './end-day-dialog';
import { kCrewPaths } from './paths';
import { ReplaceDialog } from './replace-dialog';
import { useManagesCrew } from './use-crew-rights';

export const kForgottenHours = 14;
export const kLongOpenHours = 16;
const kOutOfService = new Set(['laid_up', 'sold', 'scrapped']);

type Dialog = { kind: 'start' | 'edit' | 'end' | 'history' } | { kind: 'replace'; userId: string; name: string } | null;

function since(instant: string, t: (key: string, values?: Record<string, unknown>) => string): string {
  if (parisDate(instant) === parisDate(new Date())) return t('crew.card.today_at', { time: formatTime(instant) });
  return formatDateTime(instant, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
}

function crewNames(session: CrewSession, captainLabel: string, noName: string): string {
  return session.members
    .filter((m) => !m.left_at)
    .map((m) => `${personName(m) ?? noName}${m.user_id === session.captain_user_id ? ` (${captainLabel})` : ''}`)
    .join(', ');
}

async function run(work: () => Promise<unknown>, title: string): Promise<void> {
  try {
    await work();
  } catch (err) {
    await showActionError(err, title);
  }
}

function BoatBlock({ boatId, boatName, manages }: { boatId: string; boatName: string; manages: boolean }) {
  const { t } = useTranslation();
  const current = useCurrentSession(boatId);
  const last = useLastSession(boatId);
  const session = current.data ?? null;
  const pauses = useSessionPauses(boatId, !!session).data ?? [];
  const [dialog, setDialog] = useState<Dialog>(null);
  const crewPause = runningPause(pauses, null);
  const hours = session ? openHours(session.started_at, new Date()) : 0;
  const label = t('crew.labels.start_dashboard');

  return (
    <div className="hv-crew-block" data-boat-id={boatId} data-session={session ? 'open' : 'none'}>
      <div className="hv-row hv-crew-block__head">
        <span className="hv-strong">{boatName}</span>
        {crewPause && <Badge tone="warning">{t('crew.card.crew_paused')}</Badge>}
        {manages && (
          <span className="hv-row hv-crew-block__actions">
            <Button variant="ghost" title={t('crew.card.history_tooltip')} onClick={() => setDialog({ kind: 'history' })}>{t('crew.card.history')}</Button>
            {session ? (
              <>
                <Button variant="ghost" onClick={() => void run(() => (crewPause ? endPause(boatId, crewPause.id) : startPause(boatId, { reason: kCrewPauseReason })), t('crew.error_title'))}>
                  {crewPause ? t('crew.card.resume') : t('crew.card.pause')}
                </Button>
                <Button onClick={() => setDialog({ kind: 'edit' })}>{t('crew.card.edit')}</Button>
                <Button variant="primary" onClick={() => setDialog({ kind: 'end' })}>{t('crew.card.end')}</Button>
              </>
            ) : (
              <Button variant="primary" onClick={() => setDialog({ kind: 'start' })}>{t('crew.card.start')}</Button>
            )}
          </span>
        )}
      </div>
      {session && manages && hours > kForgottenHours && (
        <Notice tone="warning" title={t('crew.card.forgotten_title', { hours })}>
          {t('crew.card.forgotten_message')} <Button variant="ghost" onClick={() => setDialog({ kind: 'end' })}>{t('crew.card.close_now')}</Button>
        </Notice>
      )}
      {session ? (
        <div className="hv-stack-sm">
          <span className="hv-muted">
            {t('crew.card.since', { when: since(session.started_at, t) })}
            {session.start_location_name ? ` · ${session.start_location_name}` : ''}
          </span>
          <ul className="hv-crew-chips">
            {session.members.filter((m) => !m.left_at).map((m) => {
              const own = runningPause(pauses, m.user_id);
              const name = personName(m) ?? t('crew.no_name');
              const captain = m.user_id === session.captain_user_id;
              return (
                <li key={m.user_id} className={`hv-crew-chip${own ? ' hv-crew-chip--paused' : ''}`} data-member-id={m.user_id}>
                  <span>{name}</span>
                  {captain && <Badge tone="info">{t('crew.captain')}</Badge>}
                  {own && <Badge tone="warning">{t('crew.card.member_paused')}</Badge>}
                  {manages && !captain && (
                    <>
                      <Button variant="ghost" onClick={() => void run(() => (own ? endPause(boatId, own.id) : startPause(boatId, { member_user_id: m.user_id })), t('crew.error_title'))}>
                        {own ? t('crew.card.member_resume') : t('crew.card.member_pause')}
                      </Button>
                      <Button variant="ghost" onClick={() => setDialog({ kind: 'replace', userId: m.user_id, name })}>{t('crew.card.replace')}</Button>
                    </>
                  )}
                </li>
              );
            })}
          </ul>
          {hours >= kLongOpenHours && <p className="hv-danger">{t('crew.card.long_open', { hours })}</p>}
        </div>
      ) : last.data?.ended_at ? (
        <p className="hv-muted">
          {t('crew.card.ended', { when: since(last.data.ended_at, t) })} · {t('crew.card.last_crew')} {crewNames(last.data, t('crew.captain'), t('crew.no_name'))}
        </p>
      ) : (
        <p className="hv-muted">{manages ? t('crew.card.none_manager') : t('crew.card.none')}</p>
      )}
      {dialog?.kind === 'start' && <CrewDialog boatId={boatId} boatName={boatName} open={null} last={last.data} lastKnown={!last.isPending} label={label} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'edit' && session && <CrewDialog boatId={boatId} boatName={boatName} open={session} last={null} lastKnown label={label} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'end' && <EndDayDialog boatId={boatId} label={t('crew.labels.end_dashboard')} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'replace' && session && <ReplaceDialog boatId={boatId} session={session} fromUserId={dialog.userId} name={dialog.name} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'history' && <CrewSessionHistoryModal boatId={boatId} boatName={boatName} onClose={() => setDialog(null)} />}
    </div>
  );
}

export function CrewSessionCard() {
  const { t } = useTranslation();
  const manages = useManagesCrew();
  const seesHours = useCan('user:view');
  const seesCrew = useCan('voyage:view') || manages;
  const boats = (useBoats().data ?? []).filter((b) => b.boat_type !== 'barge' && !kOutOfService.has(b.status));
  // Read ahead for the start dialog, so that a day opened offline finds the crew in the cache.
  useEligibleMembers(manages && boats.length > 0);
  if (!seesCrew || boats.length === 0) return null;
  return (
    <section className="hv-card hv-crew-card" data-testid="crew-session-card" data-help="equipage-a-bord">
      <div className="hv-row hv-crew-card__title">
        <h2 className="hv-card__title">{t('crew.card.title')}</h2>
        {manages && seesHours && <Link to={kCrewPaths.teamTime.to()}>{t('crew.card.work_time')}</Link>}
      </div>
      <div className="hv-card__body hv-stack">
        {boats.map((b) => <BoatBlock key={b.id} boatId={b.id} boatName={b.name} manages={manages} />)}
      </div>
    </section>
  );
}
