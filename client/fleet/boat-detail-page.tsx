// The boat sheet: characteristics (with the AIS transponder check and the position), engines,
// certificates, photos and consumption (with the used-oil log), chosen by the `tab` parameter,
// and the equipment page as the last tab.
import { lazy, Suspense, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useParams, useSearchParams } from 'react-router';
import { ApiError } from '../core/api/api-error';
import { useCan } from '../core/session/session';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Loading } from '../core/ui/loading';
import { Notice } from '../core/ui/notice';
import { PageHeader } from '../core/ui/page-header';
import { useBoat } from './api/get-boat';
import { BoatForm } from './boat-form';
import { BoatSheetTabs, tabOf, type SheetTab } from './boat-sheet-tabs';
import { Characteristics } from './characteristics-tab';
import { EnrichmentDialog } from './enrichment-dialog';
import { isEmptyValue } from './enrichment-rows';
import { boatTypeKey } from './visible-boats';
import './fleet.css';
import { kPendingPaths } from '../pending';
import { kFleetPaths } from './paths';

const EnginesTab = lazy(() => import('./engines-tab'));
const PhotosTab = lazy(() => import('./photos-tab'));
const ConsumptionTab = lazy(() => import('./consumption-tab'));

export default function BoatDetailPage() {
  const { t } = useTranslation();
  const { id = '' } = useParams();
  const [params, setParams] = useSearchParams();
  const tab = tabOf(params.get('tab'));
  const query = useBoat(id);
  const canUpdate = useCan('boat:update');
  const [editing, setEditing] = useState(false);
  const [enriching, setEnriching] = useState(false);

  if (query.isPending) return <Loading />;
  if (query.isError) {
    const missing = query.error instanceof ApiError && query.error.status === 404;
    return (
      <div className="hv-page" data-page="BoatDetailPage">
        <Notice tone={missing ? 'warning' : 'danger'}>{missing ? t('fleet.sheet.not_found') : query.error.message}</Notice>
        <Link to={kFleetPaths.boats.to()}>{t('fleet.sheet.back')}</Link>
      </div>
    );
  }
  const boat = query.data;
  const select = (next: SheetTab) => setParams(next === 'characteristics' ? {} : { tab: next }, { replace: true });

  return (
    <div className="hv-page" data-page="BoatDetailPage">
      <PageHeader
        title={boat.name}
        subtitle={
          <>
            {t(boatTypeKey(boat.boat_type))} · <Badge tone={boat.status === 'active' ? 'success' : 'neutral'}>{t(`fleet.status.${boat.status}`)}</Badge>
          </>
        }
        actions={
          <>
            <Link to={kFleetPaths.boats.to()}>{t('fleet.sheet.back')}</Link>
            {canUpdate && (!isEmptyValue(boat.mmsi) || !isEmptyValue(boat.eni)) && <Button onClick={() => setEnriching(true)}>{t('fleet.enrich.button')}</Button>}
            {canUpdate && <Button variant="primary" onClick={() => setEditing(true)}>{t('fleet.actions.edit')}</Button>}
          </>
        }
      />
      {canUpdate && isEmptyValue(boat.mmsi) && isEmptyValue(boat.eni) && tab === 'characteristics' && (
        <p className="hv-muted">{t('fleet.enrich.no_code')}</p>
      )}
      <BoatSheetTabs boatId={boat.id} selected={tab} onSelect={select} />
      <div role="tabpanel" data-tab={tab}>
        <Suspense fallback={<Loading />}>
          {tab === 'characteristics' && <Characteristics boat={boat} />}
          {tab === 'engines' && <EnginesTab boatId={boat.id} />}
          {tab === 'certificates' && (
            <Notice tone="info">
              {t('fleet.sheet.certificates_note')} <Link to={kPendingPaths.organizationCertificates.to()}>{t('fleet.sheet.certificates_link')}</Link>
            </Notice>
          )}
          {tab === 'photos' && <PhotosTab boatId={boat.id} />}
          {tab === 'consumption' && <ConsumptionTab boat={boat} />}
        </Suspense>
      </div>
      {editing && <BoatForm boat={boat} onClose={() => setEditing(false)} onSaved={() => setEditing(false)} />}
      {enriching && <EnrichmentDialog boat={boat as never} onClose={() => setEnriching(false)} />}
    </div>
  );
}
