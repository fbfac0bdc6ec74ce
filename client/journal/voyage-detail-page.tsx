// The voyage screen: header and key figures, the voyage's pages and the actions its status
// allows (the crew pause among them), the crew day's suggestion, the capture panel while it runs,
// the journal, the itinerary timeline, and the planned checks or the completed voyage's banner and
// summary. Every figure is recomputed from the journal each time it changes; while the voyage runs
// its reads refresh, slower while the live channel is up. A voyage the caller cannot read is looked
// up as a chartered boat's voyage.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams, useSearchParams } from 'react-router';
import { confirmWithCheckbox, showActionError, showAlert } from '../core/shell/dialogs';
import { useLiveChannelConnected } from '../core/shell/live-channel-state';
import { useCan, useSession } from '../core/session/session';
import { Button } from '../core/ui/button';
import { Loading } from '../core/ui/loading';
import { Notice } from '../core/ui/notice';
import { CrewPauseToggle, DayPointageSuggestion } from '../crew';
import { useBoundBoatId } from '../machine';
import { kPendingPaths } from '../pending';
import {
  deriveVoyageState, duplicateVoyage, kVoyagesPaths, stopsQueryOptions, useVoyageActions, voyageEventsQueryOptions, voyageQueryOptions,
  canEndVoyage, VoyageFormModal, type Voyage,
} from '../voyages';
import { createReturn } from './api/create-return';
import { charterVoyageLocateQueryOptions } from './api/locate-charter-voyage';
import { noticesQueryOptions } from './api/get-notices';
import { lockProgressQueryOptions } from './api/get-lock-progress';
import { progressQueryOptions } from './api/get-progress';
import { CapturePanel } from './capture-panel';
import { ItineraryTimeline } from './itinerary-timeline';
import { JournalList } from './journal-list';
import { NoticesDialog } from './notices-dialog';
import { ShareDialog } from './share-dialog';
import { useKeepAwake } from './use-keep-awake';
import { PlannedChecks } from './voyage-checks';
import { VoyageHeader } from './voyage-header';
import { CompletedBanner, VoyageSummary } from './voyage-summary';
import './journal.css';

export const kLiveRefreshMs = { down: 25_000, up: 180_000 };
export const kProgressRefreshMs = { down: 15_000, up: 45_000 };

/** The voyage's own pages, in the header's order ("Carte" once both ports are known, or for a day). */
function voyagePages(voyage: Voyage): { label: string; to: string }[] {
  const id = { id: voyage.id };
  const mapped = (!!voyage.departure_port && !!voyage.arrival_port) || voyage.kind === 'day';
  return [
    { label: 'journal.actions.conditions', to: kVoyagesPaths.conditions.to(id) },
    ...(mapped ? [{ label: 'journal.actions.map', to: kVoyagesPaths.map.to(id) }] : []),
    { label: 'journal.actions.stats', to: kVoyagesPaths.stats.to(id) },
    { label: 'journal.actions.photos', to: kVoyagesPaths.photos.to(id) },
    { label: 'journal.actions.documents', to: kVoyagesPaths.documents.to(id) },
    { label: 'journal.actions.itinerary', to: kVoyagesPaths.itinerary.to(id) },
  ];
}

/** A voyage that cannot be read: a chartered boat's one opens its follow-up, any other says so. */
function Unreachable({ voyageId }: { voyageId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const located = useQuery(charterVoyageLocateQueryOptions(voyageId)).data;
  const boatId = located?.boat_id;
  useEffect(() => {
    if (boatId) navigate(kPendingPaths.charterVoyage.to({ boatId, voyageId }), { replace: true });
  }, [boatId, voyageId, navigate]);
  return (
    <Notice tone="warning" title={t('journal.page.unreachable')}>
      <Button onClick={() => navigate(kVoyagesPaths.voyages.to())}>{t('journal.page.back')}</Button>
    </Notice>
  );
}

export default function BatelierVoyageDetailPage() {
  const { id = '' } = useParams();
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [search, setSearch] = useSearchParams();
  const userId = useSession((s) => s.user?.id ?? null);
  const connected = useLiveChannelConnected();
  const voyageQuery = useQuery({ ...voyageQueryOptions(id), retry: false });
  const voyage = voyageQuery.data;
  const running = voyage?.status === 'in_progress';
  const every = (periods: { down: number; up: number }) => (running ? (connected ? periods.up : periods.down) : false);
  const events = useQuery({ ...voyageEventsQueryOptions(id), enabled: !!voyage, refetchInterval: every(kLiveRefreshMs) }).data ?? [];
  const lockProgress = useQuery({ ...lockProgressQueryOptions(id), enabled: !!voyage, refetchInterval: every(kLiveRefreshMs) }).data;
  const progress = useQuery({ ...progressQueryOptions(id), enabled: running, refetchInterval: every(kProgressRefreshMs) }).data;
  const stops = useQuery({ ...stopsQueryOptions(id), enabled: !!voyage }).data ?? [];
  const actions = useVoyageActions({ screen: true });
  const [sharing, setSharing] = useState(false);
  const [showNotices, setShowNotices] = useState(false);
  const [editing, setEditing] = useState(false);
  const { i18n } = useTranslation();
  const notices = useQuery({ ...noticesQueryOptions(id, i18n.language), enabled: voyage?.status === 'planned' || running }).data;
  const noticeCount = notices?.enabled ? (notices.items ?? []).length : 0;
  const boundBoat = useBoundBoatId(userId);
  useKeepAwake(!!running && !!boundBoat && boundBoat === voyage?.boat_id);
  const mayStart = useCan('voyage:start');
  const mayEnd = useCan('voyage:end');
  const mayUpdate = useCan('voyage:update');
  const mayCreate = useCan('voyage:create');
  const mayRecord = useCan('voyage_event:create');

  if (voyageQuery.isPending) return <Loading />;
  if (!voyage) return <Unreachable voyageId={id} />;
  // A duplicate opens here with its form; closed unsaved, the copy is dropped.
  const duplicateForm = search.get('form') === 'duplicate';
  const state = deriveVoyageState(events);
  const last = progress?.progress;
  const position = typeof last?.last_latitude === 'number' && typeof last.last_longitude === 'number' ? { lat: last.last_latitude, lng: last.last_longitude } : null;
  const end = canEndVoyage(state);

  const duplicate = async () => {
    try {
      const copy = await duplicateVoyage(voyage.id);
      navigate(`${kVoyagesPaths.voyage.to({ id: copy.id })}?form=duplicate`);
    } catch (err) {
      await showActionError(err);
    }
  };

  const makeReturn = async () => {
    const answer = await confirmWithCheckbox({
      title: t('journal.return.title'),
      message: `${t('journal.return.message', { arrival: voyage.arrival_port ?? '—', departure: voyage.departure_port ?? '—' })}\n\n${t('journal.return.details')}`,
      checkboxLabel: t('journal.return.group'),
      checkboxDefault: !!voyage.mission_id,
      confirmLabel: t('journal.return.confirm'),
    });
    if (!answer.confirmed) return;
    try {
      const created = await createReturn(voyage.id, answer.checked);
      if (created) navigate(kVoyagesPaths.voyage.to({ id: created.id }));
      else await showAlert({ title: t('journal.return.queued_title'), message: t('journal.return.queued_message') });
    } catch (err) {
      await showActionError(err);
    }
  };

  return (
    <div className="hv-page hv-stack" data-testid="voyage-detail" data-status={voyage.status}>
      {actions.startFailure?.voyageId === voyage.id && voyage.status === 'planned' && (
        <Notice tone="danger" title={t('journal.page.start_failed')}><span data-testid="start-failure">{actions.startFailure.message}</span></Notice>
      )}
      <VoyageHeader voyage={voyage} events={events} state={state} lockProgress={lockProgress} progress={progress} />
      <div className="hv-row hv-voyage-actions">
        {voyagePages(voyage).map((page) => (
          <Button key={page.to} variant="ghost" onClick={() => navigate(page.to)}>{t(page.label)}</Button>
        ))}
        {mayUpdate && <Button onClick={() => setSharing(true)}>{t('journal.actions.share')}</Button>}
        {mayUpdate && voyage.status !== 'completed' && voyage.status !== 'cancelled' && (
          <Button onClick={() => setEditing(true)}>{t('journal.actions.edit')}</Button>
        )}
        {mayCreate && <Button onClick={() => void duplicate()}>{t('journal.actions.duplicate')}</Button>}
        {mayCreate && voyage.departure_port && voyage.arrival_port && voyage.status !== 'cancelled' && (
          <Button onClick={() => void makeReturn()}>{t('journal.actions.return')}</Button>
        )}
        {notices?.enabled && (running || (voyage.status === 'planned' && noticeCount > 0)) && (
          <Button variant="ghost" onClick={() => setShowNotices(true)}>{t('journal.notices.button', { count: noticeCount })}</Button>
        )}
        {running && mayEnd && (
          <Button variant="primary" disabled={!end.allowed} title={end.allowed ? undefined : t(end.reason)} onClick={() => void actions.end(voyage)}>{t('journal.actions.end')}</Button>
        )}
        {voyage.status === 'planned' && mayStart && (
          <Button variant="primary" busy={actions.busyId === voyage.id} onClick={() => void actions.start(voyage)}>{t('journal.actions.start')}</Button>
        )}
        {running && <CrewPauseToggle boatId={voyage.boat_id} />}
      </div>
      {voyage.mission_id && (
        <p className="hv-muted">{t('journal.return.in_mission')} <a href={`/armateur/missions/${encodeURIComponent(voyage.mission_id)}`}>{t('journal.return.see_mission')}</a></p>
      )}
      <DayPointageSuggestion boatId={voyage.boat_id} events={events} />
      {voyage.status === 'completed' && <CompletedBanner voyage={voyage} />}
      {voyage.status === 'planned' && <PlannedChecks voyageId={voyage.id} />}
      {running && mayRecord && <CapturePanel voyage={voyage} events={events} state={state} lockProgress={lockProgress} stops={stops} position={position} />}
      {!running && voyage.status !== 'planned' && <VoyageSummary voyage={voyage} events={events} />}
      <section className="hv-stack">
        <h2>{t('journal.list.tab', { count: events.length })}</h2>
        <JournalList voyage={voyage} events={events} />
      </section>
      <ItineraryTimeline voyage={voyage} lockProgress={lockProgress} stops={stops} state={state} />
      {actions.dialog}
      {showNotices && notices && <NoticesDialog notices={notices} onClose={() => setShowNotices(false)} />}
      {editing && <VoyageFormModal target={{ voyageId: voyage.id, duplicate: false, shown: voyage }} onClose={() => setEditing(false)} />}
      {duplicateForm && (
        <VoyageFormModal target={{ voyageId: voyage.id, duplicate: true, shown: voyage }} onClose={() => setSearch({}, { replace: true })}
          onDiscard={() => navigate(kVoyagesPaths.voyages.to(), { replace: true })} />
      )}
      {sharing && <ShareDialog voyageId={voyage.id} onClose={() => setSharing(false)} />}
    </div>
  );
}
