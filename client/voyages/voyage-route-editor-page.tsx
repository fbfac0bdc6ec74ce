// "Itinéraire": the voyage's timeline — the departure (the actual one once under way), the
// planned locks in order with their ETAs and opening hours, the stops between them with their
// arrival ETAs, and the arrival with its own; the locks may be recomputed, completed by hand,
// reordered and trimmed while the voyage is open, and a lock of the network reference replaced by
// a nearby one. Each lock shows the water data measured near it.
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router';
import { formatDateTime, formatNumber } from '../core/i18n/format';
import { useCan } from '../core/session/session';
import { confirm, showActionError, showAlert } from '../core/shell/dialogs';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { TextField } from '../core/ui/fields';
import { Loading } from '../core/ui/loading';
import { Notice } from '../core/ui/notice';
import { PageHeader } from '../core/ui/page-header';
import { addPlannedLock } from './api/add-planned-lock';
import { useEurisLocks } from './api/get-euris-locks';
import { useHydrometeo } from './api/get-hydrometeo';
import { useLockHours } from './api/get-lock-hours';
import { usePlannedLocks } from './api/get-planned-locks';
import { useVoyage } from './api/get-voyage';
import { recalculateLocks } from './api/recalculate-locks';
import { removePlannedLock } from './api/remove-planned-lock';
import { reorderPlannedLocks } from './api/reorder-planned-locks';
import { itineraryRows } from './itinerary-rows';
import { lockHoursLine } from './lock-hours-line';
import { isReplaceableLock } from './lock-replacement';
import { ReplaceLockAction } from './replace-lock-modal';
import type { ItineraryStop, PlannedLock } from './voyage-types';
import { waterDataLines, waterDataUnavailable, type WaterMeasureLine } from './water-data';
import './voyages.css';
import './itinerary.css';
import { kVoyagesPaths } from './paths';

function WaterMeasure({ line }: { line: WaterMeasureLine }) {
  const { t } = useTranslation();
  const label = t(line.labelKey);
  const tip = [label, line.station, line.measuredAt && t('voyages.route.water_measured', { when: formatDateTime(line.measuredAt) })].filter(Boolean).join(' · ');
  const value = line.value === null ? '—' : formatNumber(line.value, { maximumFractionDigits: 1 });
  return (
    <span title={tip} data-water={line.labelKey.endsWith('level') ? 'level' : 'discharge'}>
      {label} {value}{line.unit && ` ${line.unit}`}
      {line.stale && ` ${t('voyages.route.water_stale')}`}
    </span>
  );
}

function LockLine({ lock, hours, water }: { lock: PlannedLock; hours: ReturnType<typeof lockHoursLine>; water: WaterMeasureLine[] }) {
  const { t } = useTranslation();
  const parts = [lock.waterway, lock.lock_isrs && `ISRS ${lock.lock_isrs}`, lock.eta_planned && `ETA ${formatDateTime(lock.eta_planned)}`].filter(Boolean);
  return (
    <div className="hv-stop__body">
      <span>
        <span className="hv-strong">{lock.sequence_order}.</span> <span className="hv-lock__name">{lock.lock_name}</span>
        {parts.length > 0 && <span className="hv-muted"> · {parts.join(' · ')}</span>}
        {lock.source === 'manual_add' && <span className="hv-muted"> {t('voyages.route.manual_add')}</span>}
        {lock.source === 'manual_edit' && <span className="hv-muted"> {t('voyages.route.manual_edit')}</span>}
      </span>
      {hours && (
        <span title={hours.tip} className={hours.closed ? 'hv-danger' : 'hv-muted'}>
          {hours.key ? t(hours.key) : hours.text}
          {hours.commercial && ` ${t('voyages.route.commercial')}`}
        </span>
      )}
      {water.length > 0 && (
        <span className="hv-muted hv-lock__water">
          {water.map((line, i) => (
            <span key={line.labelKey}>{i > 0 && ' · '}<WaterMeasure line={line} /></span>
          ))}
        </span>
      )}
    </div>
  );
}

function EtaText({ eta }: { eta: string | null | undefined }) {
  const { t } = useTranslation();
  return <span className="hv-muted" data-eta>{eta ? t('voyages.route.eta', { when: formatDateTime(eta) }) : t('voyages.route.eta_unknown')}</span>;
}

function StopLine({ stop }: { stop: ItineraryStop }) {
  const { t } = useTranslation();
  const laytime = stop.loi_planche_hours ?? 0;
  return (
    <div className="hv-stop__body">
      <span>
        <span className="hv-strong">{t('voyages.route.stop', { type: t(`voyages.stop_type.${stop.stop_type}`) })}</span> <span className="hv-stop__port">{stop.port}</span>
        {laytime > 0 && <span className="hv-muted"> · {t('voyages.route.laytime', { hours: formatNumber(laytime, { maximumFractionDigits: 1 }) })}</span>}
      </span>
      <EtaText eta={stop.eta} />
    </div>
  );
}

function EndLine({ label, port, children }: { label: string; port: string | null; children: ReactNode }) {
  return (
    <div className="hv-stop__body">
      <span><span className="hv-strong">{label}</span> <span className="hv-stop__port">{port || '—'}</span></span>
      {children}
    </div>
  );
}

function AddLock({ voyageId, onDone }: { voyageId: string; onDone(): void }) {
  const { t } = useTranslation();
  const [search, setSearch] = useState('');
  const [manual, setManual] = useState(false);
  const [name, setName] = useState('');
  const results = useEurisLocks(search.trim());
  const add = async (lock: { lock_isrs: string; lock_name: string; waterway: string | null }) => {
    try {
      await addPlannedLock(voyageId, lock);
      onDone();
    } catch (err) {
      await showActionError(err, t('voyages.route.add_failed'));
    }
  };
  return (
    <div className="hv-card hv-stack-sm" data-add-lock>
      <TextField name="lock_search" label={t('voyages.route.search')} value={search} onChange={(e) => setSearch(e.target.value)} hint={search.trim().length < 3 ? t('voyages.route.search_hint') : undefined} />
      {search.trim().length >= 3 && (results.isFetching ? <p className="hv-muted">{t('voyages.route.searching')}</p>
        : (results.data ?? []).length === 0 ? <p className="hv-muted">{t('voyages.route.no_result')}</p>
        : (
          <ul className="hv-stop-list">
            {(results.data ?? []).map((lock) => (
              <li key={lock.locode ?? lock.objectName}>
                <button type="button" className="hv-link-button" onClick={() => void add({ lock_isrs: lock.locode ?? '', lock_name: lock.objectName, waterway: lock.waterwayName ?? null })}>
                  {[lock.objectName, lock.waterwayName, lock.locode].filter(Boolean).join(' · ')}
                </button>
              </li>
            ))}
          </ul>
        ))}
      {manual ? (
        <div className="hv-row">
          <TextField name="lock_name" label={t('voyages.route.lock_name')} value={name} onChange={(e) => setName(e.target.value)} />
          <Button onClick={() => void add({ lock_isrs: '', lock_name: name.trim(), waterway: null })}>{t('voyages.route.add')}</Button>
        </div>
      ) : (
        <button type="button" className="hv-link-button" onClick={() => setManual(true)}>{t('voyages.route.manual')}</button>
      )}
    </div>
  );
}

export default function VoyageRouteEditorPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const voyageId = useParams().id ?? '';
  const canManage = useCan('voyage_planned_lock:manage');
  const voyage = useVoyage(voyageId);
  const locks = usePlannedLocks(voyageId);
  const hours = useLockHours(voyageId);
  const hydro = useHydrometeo(voyageId);
  const canReplace = useCan('voyage:update');
  const [adding, setAdding] = useState(false);
  const [busy, setBusy] = useState(false);

  if (voyage.isPending || locks.isPending) return <Loading />;
  if (voyage.isError) return <Notice tone="danger">{voyage.error.message}</Notice>;
  const v = voyage.data;
  const frozen = v.status === 'completed' || v.status === 'cancelled';
  const editable = canManage && !frozen;
  const replaceable = (lock: PlannedLock): lock is PlannedLock & { lock_isrs: string } => canReplace && !frozen && isReplaceableLock(lock.lock_isrs);
  const noWaterData = waterDataUnavailable(hydro.data);
  const waterOf = (lock: PlannedLock) => (noWaterData ? [] : waterDataLines(hydro.data?.perLock, lock.sequence_order));
  const list = locks.data?.data ?? [];
  const rows = itineraryRows(list, locks.data?.itinerary, { departure: v.departure_port, arrival: v.arrival_port });

  const recalculate = async () => {
    const ok = await confirm({ title: t('voyages.route.recalc_title'), message: t('voyages.route.recalc_message'), confirmLabel: t('voyages.route.recalc_confirm') });
    if (!ok) return;
    setBusy(true);
    try {
      const answer = await recalculateLocks(voyageId);
      await showAlert(answer.ok
        ? { title: t('voyages.route.recalc_ok'), message: t('voyages.route.recalc_ok_text', { count: answer.inserted_count ?? 0 }), variant: 'success' }
        : { title: t('voyages.route.recalc_partial'), message: answer.error_message || t('voyages.route.recalc_failed'), variant: 'warning' });
    } catch (err) {
      await showActionError(err);
    } finally {
      setBusy(false);
    }
  };
  const move = async (index: number, step: -1 | 1) => {
    const ids = list.map((l) => l.id);
    [ids[index], ids[index + step]] = [ids[index + step], ids[index]];
    try {
      await reorderPlannedLocks(voyageId, ids);
    } catch (err) {
      await showActionError(err);
    }
  };
  const remove = async (lock: PlannedLock) => {
    const ok = await confirm({ title: t('voyages.route.remove_title', { name: lock.lock_name }), message: t('voyages.route.remove_message'), variant: 'danger', confirmLabel: t('voyages.route.remove') });
    if (!ok) return;
    try {
      await removePlannedLock(voyageId, lock.id);
    } catch (err) {
      await showActionError(err);
    }
  };
  const hoursOf = (lock: PlannedLock) => lockHoursLine(hours.data?.find((h) => h.sequence_order === lock.sequence_order)?.hours);

  return (
    <div className="hv-page" data-page="VoyageRouteEditorPage">
      <PageHeader
        title={`${t('voyages.route.title')} · ${v.reference}`}
        subtitle={`${v.boat_name ?? ''} — ${v.departure_port || '—'} → ${v.arrival_port || '—'}`}
        actions={(
          <>
            <Button variant="ghost" onClick={() => navigate(kVoyagesPaths.voyage.to({ id: voyageId }))}>{t('voyages.route.back')}</Button>
            {editable && <Button busy={busy} onClick={() => void recalculate()}>{t('voyages.route.recalc')}</Button>}
            {editable && <Button variant="primary" onClick={() => setAdding((a) => !a)}>{t('voyages.route.add_lock')}</Button>}
          </>
        )}
      />
      {frozen && <Notice tone="info">{t('voyages.route.frozen', { status: t(`voyages.form.status_${v.status}`) })}</Notice>}
      {adding && editable && <AddLock voyageId={voyageId} onDone={() => setAdding(false)} />}
      {list.length === 0 ? (
        <Notice tone="info">{t('voyages.route.empty')}</Notice>
      ) : (
        <p className="hv-muted">
          <Badge tone="info">{t('voyages.route.count', { count: list.length })}</Badge>
          {editable && ` · ${t('voyages.route.reorder_hint')}`}
        </p>
      )}
      {list.length > 0 && noWaterData && <Notice tone="info">{noWaterData}</Notice>}
      <ul className="hv-stop-list" data-itinerary>
        {rows.map((row) => {
          if (row.kind === 'departure')
            return (
              <li key="departure" className="hv-stop" data-itinerary-row="departure">
                <EndLine label={t('voyages.route.departure')} port={row.port}>
                  <span className="hv-muted">{row.at ? t(row.actual ? 'voyages.route.departed' : 'voyages.route.departs', { when: formatDateTime(row.at) }) : t('voyages.route.eta_unknown')}</span>
                </EndLine>
              </li>
            );
          if (row.kind === 'arrival')
            return (
              <li key="arrival" className="hv-stop" data-itinerary-row="arrival">
                <EndLine label={t('voyages.route.arrival')} port={row.port}><EtaText eta={row.eta} /></EndLine>
              </li>
            );
          if (row.kind === 'stop')
            return (
              <li key={`stop-${row.stop.id}`} className="hv-stop" data-itinerary-row="stop" data-stop-id={row.stop.id}>
                <StopLine stop={row.stop} />
              </li>
            );
          const { lock, index } = row;
          return (
            <li key={lock.id} className="hv-stop" data-lock-id={lock.id} data-itinerary-row="lock">
              <LockLine lock={lock} hours={hoursOf(lock)} water={waterOf(lock)} />
              {(editable || replaceable(lock)) && (
                <div className="hv-row hv-lock__actions">
                  {editable && (
                    <>
                      <Button variant="ghost" aria-label="↑" disabled={index === 0} onClick={() => void move(index, -1)}>↑</Button>
                      <Button variant="ghost" aria-label="↓" disabled={index === list.length - 1} onClick={() => void move(index, 1)}>↓</Button>
                    </>
                  )}
                  {replaceable(lock) && <ReplaceLockAction voyageId={voyageId} lock={lock} />}
                  {editable && <Button variant="ghost" onClick={() => void remove(lock)}>{t('voyages.route.remove')}</Button>}
                </div>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
