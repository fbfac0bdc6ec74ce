// "Itinéraire": the departure, the planned locks and the stops in route order, the arrival; each
// lock with its short name, marks, waterway, water level, size and passage time, and the
// replacement of a lock not passed while the voyage is planned or under way.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useCan } from '../core/session/session';
import { hydrometeoQueryOptions, ReplaceLockAction, type Voyage, type VoyageState, type VoyageStop } from '../voyages';
import type { LockProgress } from './journal-types';
import { shortLockName } from './short-lock-name';
import { chamberSizes, levelFor, lockMarks, replaceablePlannedLock, timelineRows } from './timeline';

const kStopSymbol: Record<string, string> = { loading: '↓', unloading: '↑', transit: '⚓' };

export function ItineraryTimeline({ voyage, lockProgress, stops, state }: { voyage: Voyage; lockProgress: LockProgress | null | undefined; stops: readonly VoyageStop[]; state: VoyageState }) {
  const { t, i18n } = useTranslation();
  const hydro = useQuery({ ...hydrometeoQueryOptions(voyage.id), staleTime: 300_000 });
  const mayReplace = useCan('voyage:update') && (voyage.status === 'planned' || voyage.status === 'in_progress');
  const locks = lockProgress?.locks ?? [];
  const marks = lockMarks(locks, state.inLock, state.currentLockId);
  const focusId = marks.currentId ?? marks.nextId;
  const list = useRef<HTMLOListElement>(null);
  // The timeline scrolls itself to the lock the boat is in, else the next one.
  useEffect(() => {
    if (!focusId) return;
    list.current?.querySelector(`[data-lock-id="${CSS.escape(focusId)}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [focusId]);
  if (!locks.length && !stops.length) return <p className="hv-muted">{t('journal.timeline.none')}</p>;
  const short = (iso: string) => {
    const d = new Date(iso);
    return `${d.toLocaleTimeString(i18n.language, { hour: '2-digit', minute: '2-digit' })} · ${d.toLocaleDateString(i18n.language, { day: 'numeric', month: 'short' })}`;
  };
  const arrived = state.hasArrived || voyage.status === 'completed';
  const counters = lockProgress?.counters;
  return (
    <section className="hv-stack" data-testid="timeline">
      <h2>{t('journal.timeline.title')} {counters ? <span className="hv-muted">{t('journal.timeline.count', { passed: counters.passed, total: counters.expected_total })}</span> : null}</h2>
      <ol className="hv-timeline" ref={list}>
        <li><span className="hv-strong">{t('journal.timeline.departure')}</span> {voyage.departure_port ?? '—'}</li>
        {timelineRows(locks, stops).map((row) => {
          if (row.kind === 'stop') {
            const s = row.stop;
            const done = !!s.actual_at;
            return (
              <li key={`s-${s.id}`} data-testid="timeline-stop">
                {kStopSymbol[s.stop_type] ?? '⚓'} {done ? '✓ ' : ''}{s.port} · {t(`journal.timeline.stop_${s.stop_type}`)}
                {s.cargo_type ? ` · ${s.cargo_type}` : ''}{s.cargo_tonnage_t ? ` ${s.cargo_tonnage_t} t` : ''}
                {' · '}{done ? t('journal.timeline.done_at', { datetime: short(s.actual_at ?? '') }) : s.planned_at ? t('journal.timeline.planned_at', { datetime: short(s.planned_at) }) : ''}
              </li>
            );
          }
          const lock = row.lock;
          const level = levelFor(hydro.data?.perLock as { lock_name: string; level?: { name?: string; value?: number; unit?: string; alarmStatus?: number } }[] | undefined, lock.name)?.level;
          const size = chamberSizes(lock);
          const replaceable = mayReplace ? replaceablePlannedLock(lock, locks.indexOf(lock) + 1) : null;
          const alarm = Math.abs(level?.alarmStatus ?? 0);
          return (
            <li key={`l-${lock.id}`} data-testid="timeline-lock" data-lock-id={lock.id} data-passed={lock.passed || undefined}>
              {lock.passed ? '✓ ' : ''}<span title={lock.name}>{shortLockName(lock.name, lock.waterway)}</span>
              {marks.currentId === lock.id && <span className="hv-badge hv-badge--info"> {t('journal.timeline.here')}</span>}
              {marks.nextId === lock.id && <span className="hv-badge hv-badge--neutral"> {t('journal.timeline.next')}</span>}
              {lock.waterway ? <span className="hv-muted"> · {lock.waterway}</span> : null}
              {level && typeof level.value === 'number' ? (
                <span className={alarm >= 2 ? 'hv-error' : alarm === 1 ? 'hv-warning' : 'hv-muted'} title={t('journal.timeline.level_tip', { name: level.name ?? '' })}> · {level.value} {level.unit ?? ''}</span>
              ) : null}
              {size ? <span className="hv-muted"> · {size}</span> : null}
              {lock.passed && lock.passed_at ? <span className="hv-muted"> · {short(lock.passed_at)}</span> : null}
              {replaceable && <ReplaceLockAction voyageId={voyage.id} lock={replaceable} />}
            </li>
          );
        })}
        <li><span className="hv-strong">{arrived ? t('journal.timeline.arrival_done') : t('journal.timeline.arrival')}</span> {voyage.arrival_port ?? '—'}</li>
      </ol>
    </section>
  );
}
