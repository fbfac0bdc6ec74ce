// The voyage screen's header: reference, situation and day, route and cargo, boat, captain,
// dates and route length; the key figures while the voyage runs.
import { useTranslation } from 'react-i18next';
import type { Voyage, VoyageEvent, VoyageState } from '../voyages';
import type { LockProgress, VoyageProgress } from './journal-types';
import { formatRouteDuration } from './route-duration';
import { currentCaptain, dayNumber, lockCount } from './screen-values';
import { stateLabel } from './state-label';

function useWhen() {
  const { i18n } = useTranslation();
  return (iso: string | null | undefined) => {
    if (!iso) return null;
    const d = new Date(iso);
    const sameYear = d.getFullYear() === new Date().getFullYear();
    const day = d.toLocaleDateString(i18n.language, { day: 'numeric', month: 'short', ...(sameYear ? {} : { year: 'numeric' }) });
    return `${day} · ${d.toLocaleTimeString(i18n.language, { hour: '2-digit', minute: '2-digit' })}`;
  };
}

export interface VoyageHeaderProps {
  voyage: Voyage;
  events: readonly VoyageEvent[];
  state: VoyageState;
  lockProgress: LockProgress | null | undefined;
  progress: VoyageProgress | null | undefined;
}

export function VoyageHeader({ voyage, events, state, lockProgress, progress }: VoyageHeaderProps) {
  const { t } = useTranslation();
  const when = useWhen();
  const running = voyage.status === 'in_progress';
  const label = voyage.status === 'planned' ? { key: 'journal.state.waiting' } : stateLabel(state, events, (key) => t(key));
  const day = running ? dayNumber(voyage.departure_actual_at, new Date()) : null;
  const captain = running ? currentCaptain(events) : null;
  const departure = voyage.departure_actual_at ? when(voyage.departure_actual_at) : voyage.departure_planned_at ? `${when(voyage.departure_planned_at)} ${t('journal.header.planned')}` : null;
  const arrival = voyage.arrival_actual_at ? when(voyage.arrival_actual_at) : voyage.arrival_planned_at ? `${when(voyage.arrival_planned_at)} ${t('journal.header.planned')}` : null;
  const distance = lockProgress?.distance_km;
  const duration = lockProgress?.duration_minutes;
  const units = { minutes: t('journal.units.minutes'), hours: t('journal.units.hours'), days: t('journal.units.days') };
  return (
    <header className="hv-stack hv-voyage-header" data-testid="voyage-header">
      <h1 className="hv-row">
        <span>{voyage.reference}</span>
        <span className="hv-badge hv-badge--info" data-testid="state-label">{t(label.key, label.values)}</span>
        {day !== null && <span className="hv-muted">{t('journal.header.day', { n: day })}</span>}
        {voyage.charter_affreteur_name && <span className="hv-muted" title={t('journal.header.chartered_tip')}>{t('journal.header.chartered', { affreteur: voyage.charter_affreteur_name })}</span>}
      </h1>
      <div className="hv-row">
        <span>{voyage.departure_port || '—'} → {voyage.arrival_port || '—'}</span>
        {voyage.cargo_type && <span>{voyage.cargo_type}{voyage.cargo_tonnage_planned ? ` ${voyage.cargo_tonnage_planned} t` : ''}</span>}
      </div>
      <div className="hv-row hv-muted">
        {voyage.boat_name && <span title={voyage.boat_eni ? `ENI ${voyage.boat_eni}` : undefined}>{voyage.boat_name}</span>}
        {captain && <span>{t('journal.header.captain')} : {captain}</span>}
        {departure && <span>{departure}</span>}
        {arrival && <span>→ {arrival}</span>}
        {distance ? <span title={t('journal.header.distance_tip')}>{Math.round(distance)} km{duration ? ` · ~${formatRouteDuration(duration, units)}` : ''}</span> : null}
      </div>
      {running && <KeyFigures voyage={voyage} events={events} lockProgress={lockProgress} progress={progress} />}
    </header>
  );
}

const one = (n: number | null | undefined) => (typeof n === 'number' && Number.isFinite(n) ? n.toFixed(1) : '—');

function KeyFigures({ voyage, events, lockProgress, progress }: Omit<VoyageHeaderProps, 'state'>) {
  const { t } = useTranslation();
  const locks = lockCount(events, lockProgress);
  const incidents = events.filter((e) => e.event_type === 'incident').length;
  const day = voyage.kind === 'day';
  return (
    <dl className="hv-row hv-key-figures" data-testid="key-figures">
      <div title={t('journal.figures.locks_tip', { done: locks.done, total: locks.expected })}>
        <dt>{t('journal.figures.locks')}</dt><dd data-testid="lock-count">{locks.expected ? `${locks.done}/${locks.expected}` : locks.done}</dd>
      </div>
      {!day && <div><dt>{t('journal.figures.navigated')}</dt><dd>{one(progress?.navigated_km)} km</dd></div>}
      {!day && <div><dt>{t('journal.figures.remaining')}</dt><dd>{one(progress?.progress?.distance_remaining_km)} km</dd></div>}
      {!day && (
        <div title={progress?.progress?.next_lock_name ?? undefined}>
          <dt>{t('journal.figures.next_lock')}</dt><dd>{one(progress?.next_lock_distance_km)} km</dd>
        </div>
      )}
      <div><dt>{t('journal.figures.avg')}</dt><dd>{one(progress?.speed?.avg_kmh)} km/h</dd></div>
      <div><dt>{t('journal.figures.max')}</dt><dd>{one(progress?.speed?.max_kmh)} km/h</dd></div>
      {incidents > 0 && <div><dt>{t('journal.figures.incidents')}</dt><dd>{incidents}</dd></div>}
    </dl>
  );
}
