// "/armateur/equipe-temps": the hours of each person over a period, from the crew sessions,
// unfolding into that person's days (only the PC's boat for a crew scoped to it).
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '../core/i18n/format';
import { useSession } from '../core/session/session';
import { isOwnerOrAdmin } from '../core/session/session-types';
import { DataTable } from '../core/ui/data-table';
import { Loading } from '../core/ui/loading';
import { PageHeader } from '../core/ui/page-header';
import { useBoundBoatId } from '../machine';
import { useTeamStats, useUserStats, type TeamHours } from './api/get-crew-time';
import { hoursText } from './crew-times';
import { personName } from './crew-types';
import { useDurationText } from './crew-history-modal';
import { choicePeriod, kDefaultPeriod, PeriodPicker } from './period-picker';
import { localDay } from './periods';
import './crew.css';

function PersonDays({ userId, from, to }: { userId: string; from: string; to: string }) {
  const { t } = useTranslation();
  const user = useSession((s) => s.user);
  const bound = useBoundBoatId(user?.id ?? null);
  const days = useUserStats(userId, from, to, isOwnerOrAdmin(user) ? null : bound);
  const duration = useDurationText();
  if (days.isPending) return <Loading />;
  return (
    <DataTable
      rows={days.data ?? []}
      rowKey={(d) => `${d.day}-${d.boat_id}`}
      empty={t('crew.team.no_detail')}
      columns={[
        { key: 'day', header: t('crew.team.day'), cell: (d) => formatDate(`${d.day}T12:00:00`, { weekday: 'short', day: 'numeric', month: 'short' }) },
        { key: 'boat', header: t('crew.team.boat'), cell: (d) => d.boat_name ?? '—' },
        { key: 'sessions', header: t('crew.team.sessions'), cell: (d) => String(d.sessions) },
        { key: 'hours', header: t('crew.team.hours'), cell: (d) => duration(hoursText(d.hours)) },
      ]}
    />
  );
}

function PersonLine({ person, from, to }: { person: TeamHours; from: string; to: string }) {
  const { t } = useTranslation();
  const duration = useDurationText();
  const [open, setOpen] = useState(false);
  return (
    <li className="hv-card hv-crew-person" data-user-id={person.user_id}>
      <button type="button" className="hv-link-button hv-row hv-crew-person__line" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className="hv-strong">{personName(person) ?? t('crew.no_name')}</span>
        <span className="hv-muted">{t('crew.team.days', { count: person.days_worked })} · {t('crew.team.session_count', { count: person.sessions_count })}</span>
        <span>{duration(hoursText(person.total_hours))} {t('crew.team.total')}</span>
      </button>
      {open && <PersonDays userId={person.user_id} from={from} to={to} />}
    </li>
  );
}

export default function TeamTimePage() {
  const { t } = useTranslation();
  const [choice, setChoice] = useState(kDefaultPeriod);
  const period = choicePeriod(choice);
  const from = period ? localDay(period.from) : '';
  const to = period ? localDay(period.to) : '';
  const stats = useTeamStats(from, to);
  return (
    <div className="hv-page hv-stack" data-page="CrewTimeStatsPage">
      <PageHeader title={t('crew.team.title')} subtitle={t('crew.team.subtitle')} />
      <PeriodPicker choice={choice} onChange={setChoice} />
      {!period ? null : stats.isPending ? (
        <Loading />
      ) : (stats.data ?? []).length === 0 ? (
        <p className="hv-muted">{t('crew.team.empty')}</p>
      ) : (
        <ul className="hv-stack hv-crew-people">{(stats.data ?? []).map((p) => <PersonLine key={p.user_id} person={p} from={from} to={to} />)}</ul>
      )}
    </div>
  );
}
