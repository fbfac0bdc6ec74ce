// "Voyages": the organisation's voyages as cards, newest first, with their filters (kept in the
// page URL, status and month also on this PC, boat set from the PC's identity) and the
// per-voyage actions.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useSearchParams } from 'react-router';
import { formatDate, formatEurFromCents, formatMonth, formatNumber } from '../core/i18n/format';
import { useCan, useSession } from '../core/session/session';
import { isOwnerOrAdmin } from '../core/session/session-types';
import { showActionError } from '../core/shell/dialogs';
import { readItem, writeItem } from '../core/storage';
import { Badge, type Tone } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { SelectField } from '../core/ui/fields';
import { FilterBar } from '../core/ui/filter-bar';
import { Loading } from '../core/ui/loading';
import { Notice } from '../core/ui/notice';
import { PageHeader } from '../core/ui/page-header';
import { Tabs } from '../core/ui/tabs';
import { useBoundBoatId } from '../machine';
import { duplicateVoyage } from './api/duplicate-voyage';
import { useCharterBoats } from './api/get-charter-boats';
import { readVoyageForEdit } from './api/get-voyage';
import { useVoyageBoats } from './api/get-voyage-boats';
import { useVoyages } from './api/get-voyages';
import { useVoyageActions } from './use-voyage-actions';
import { kListStatuses, type ListStatus, monthChoices, sortNewestFirst, voyageActions, voyageDateLine, voyageMonthKey } from './voyage-card';
import { filtersAtOpening, filtersInUrl } from './voyage-filters';
import { VoyageFormModal, type FormTarget } from './voyage-form-modal';
import type { Voyage } from './voyage-types';
import './voyages.css';
import { kPendingPaths } from '../pending';
import { kVoyagesPaths } from './paths';

export const kStatusKey = 'hv:filters:voyages:status';
export const kMonthKey = 'hv:filters:voyages:month';

const kStatusTone: Record<string, Tone> = { planned: 'info', in_progress: 'warning', completed: 'success', cancelled: 'danger' };

function DateLine({ voyage }: { voyage: Voyage }) {
  const { t } = useTranslation();
  const line = voyageDateLine(voyage);
  if (!line.first) return null;
  const tip = [
    voyage.departure_actual_at ? `${t('voyages.card.departure_actual')} ${formatDate(voyage.departure_actual_at)}` : voyage.departure_planned_at && `${t('voyages.card.departure_planned')} ${formatDate(voyage.departure_planned_at)}`,
    voyage.arrival_actual_at ? `${t('voyages.card.arrival_actual')} ${formatDate(voyage.arrival_actual_at)}` : voyage.arrival_planned_at && `${t('voyages.card.arrival_planned')} ${formatDate(voyage.arrival_planned_at)}`,
  ].filter(Boolean).join(' · ');
  return (
    <span className="hv-muted" title={tip}>
      {formatDate(line.first)}
      {line.second && ` → ${formatDate(line.second)}`}
      {line.planned && ` · ${t('voyages.card.planned')}`}
    </span>
  );
}

function RouteLine({ voyage }: { voyage: Voyage }) {
  const figures = [
    voyage.cargo_tonnage_planned !== null && voyage.cargo_tonnage_planned !== undefined ? `${formatNumber(voyage.cargo_tonnage_planned)} t` : null,
    voyage.container_count !== null && voyage.container_count !== undefined ? `${formatNumber(voyage.container_count)} EVP` : null,
  ].filter(Boolean);
  return (
    <span className="hv-voyage-card__route">
      {voyage.departure_port || '—'} → {voyage.arrival_port || '—'}
      {voyage.cargo_type && ` · ${voyage.cargo_type}${figures.length ? ` (${figures.join(' · ')})` : ''}`}
    </span>
  );
}

function Badges({ voyage }: { voyage: Voyage }) {
  const { t } = useTranslation();
  const toll = voyage.vnf_toll;
  const cones = voyage.hazard_cones_effective ?? 0;
  return (
    <>
      {toll?.billed_eur_cents !== null && toll?.billed_eur_cents !== undefined ? (
        <Badge tone="info" title={t('voyages.card.toll_billed_tip')}>{t('voyages.card.toll_billed', { amount: formatEurFromCents(toll.billed_eur_cents) })}</Badge>
      ) : voyage.status === 'completed' && toll?.carried_cargo ? (
        <Badge tone="warning" title={t('voyages.card.toll_unmatched_tip')}>{t('voyages.card.toll_unmatched')}</Badge>
      ) : null}
      {voyage.is_chartered && <Badge tone="info">{t('voyages.card.chartered', { name: voyage.owner_org_name || '—' })}</Badge>}
      {!voyage.is_chartered && voyage.charter_affreteur_name && <Badge tone="info">{t('voyages.card.chartered', { name: voyage.charter_affreteur_name })}</Badge>}
      {cones > 0 && <Badge tone="info">{t('voyages.card.cones', { count: cones })}</Badge>}
    </>
  );
}

interface CardProps {
  voyage: Voyage;
  busy: boolean;
  onOpen(): void;
  onEdit(): void;
  onDuplicate(): void;
  onStart(): void;
  onEnd(): void;
  onCancel(): void;
}

function VoyageCard({ voyage, busy, onOpen, onEdit, onDuplicate, onStart, onEnd, onCancel }: CardProps) {
  const { t } = useTranslation();
  const permissions = useSession((s) => s.permissions);
  const actions = voyageActions(voyage, (p) => permissions.has(p));
  const frozen = voyage.status === 'completed' || voyage.status === 'cancelled';
  return (
    <article className="hv-card hv-voyage-card" data-voyage-id={voyage.id} data-status={voyage.status}>
      <button type="button" className="hv-voyage-card__open" onClick={onOpen}>
        <span className="hv-voyage-card__title">
          <span className="hv-strong hv-voyage-card__reference">{voyage.reference}</span>
          <Badge tone={kStatusTone[voyage.status] ?? 'neutral'}>{t(`voyages.status.${voyage.status}`)}</Badge>
          <span className="hv-muted">{t(voyage.kind === 'day' ? 'voyages.card.kind_day' : 'voyages.card.kind_voyage')}</span>
        </span>
        <span>{voyage.boat_name}</span>
        <DateLine voyage={voyage} />
        <RouteLine voyage={voyage} />
        <span className="hv-row"><Badges voyage={voyage} /></span>
      </button>
      <div className="hv-row hv-voyage-card__actions">
        {voyage.is_chartered ? (
          <Button variant="ghost" onClick={onOpen}>{t('voyages.actions.follow')}</Button>
        ) : (
          <>
            {actions.edit && <Button variant="ghost" onClick={onEdit} title={t(frozen ? 'voyages.actions.edit_frozen_tip' : 'voyages.actions.edit_tip')}>{t('voyages.actions.edit')}</Button>}
            {actions.duplicate && <Button variant="ghost" onClick={onDuplicate}>{t('voyages.actions.duplicate')}</Button>}
            {actions.start && <Button variant="primary" busy={busy} onClick={onStart}>{t('voyages.actions.start')}</Button>}
            {actions.end && <Button variant="primary" busy={busy} onClick={onEnd}>{t('voyages.actions.end')}</Button>}
            {actions.cancel && <Button variant="ghost" onClick={onCancel}>{t('voyages.actions.cancel')}</Button>}
          </>
        )}
      </div>
    </article>
  );
}

/**
 * The boat filter: the URL's at opening, else the PC's boat; the PC's boat again once per new
 * identity boat; forced for a crew scoped to it.
 */
function useBoatFilter(fromUrl: string | null): { boatId: string | null; setBoatId(id: string | null): void; bound: string | null; forced: boolean } {
  const user = useSession((s) => s.user);
  const bound = useBoundBoatId(user?.id ?? null);
  const forced = !!bound && !isOwnerOrAdmin(user);
  const [boatId, setBoatId] = useState<string | null>(fromUrl ?? bound);
  const applied = useRef<string | null>(null);
  useEffect(() => {
    if (bound && applied.current !== bound) {
      // The first identity boat leaves a boat the URL chose at opening alone.
      const keepUrl = applied.current === null && fromUrl !== null;
      applied.current = bound;
      if (!keepUrl) setBoatId(bound);
    }
  }, [bound, fromUrl]);
  return { boatId: forced ? bound : boatId, setBoatId, bound, forced };
}

function ListView({ onEdit }: { onEdit(target: FormTarget): void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const [opening] = useState(() => filtersAtOpening(params, { status: readItem(kStatusKey), month: readItem(kMonthKey) }));
  const [status, setStatus] = useState<ListStatus>(opening.status);
  const [month, setMonth] = useState<string | null>(opening.month);
  const { boatId, setBoatId, bound, forced } = useBoatFilter(opening.boatId);
  const boats = useVoyageBoats();
  const charter = useCharterBoats();
  const query = useVoyages(status, boatId, month);
  const unfiltered = useVoyages(status, boatId, null);
  const [months, setMonths] = useState<string[]>([]);
  const actions = useVoyageActions();

  useEffect(() => void writeItem(kStatusKey, status), [status]);
  useEffect(() => void writeItem(kMonthKey, month ?? ''), [month]);
  useEffect(() => {
    const next = filtersInUrl(params, { status, month, boatId });
    if (next.toString() !== params.toString()) setParams(next, { replace: true });
  }, [status, month, boatId, params, setParams]);
  useEffect(() => {
    const fromService = query.data?.months;
    if (fromService && fromService.length > 0) setMonths(fromService);
  }, [query.data]);

  const own = boats.data ?? [];
  const boatOptions = [
    { value: '', label: t('voyages.filters.all_boats') },
    ...own.map((b) => ({ value: b.id, label: b.eni ? `${b.name} (${b.eni})` : b.name })),
    ...(charter.data ?? []).filter((c) => !own.some((b) => b.id === c.id)).map((c) => ({
      value: c.id, label: `${c.eni ? `${c.name} (${c.eni})` : c.name} · ${t('voyages.filters.chartered')}`,
    })),
  ];
  const loaded = sortNewestFirst(query.data?.data ?? []);
  const choices = months.length > 0 ? months : monthChoices(query.data?.months, loaded);
  const shown = month ? loaded.filter((v) => voyageMonthKey(v) === month) : loaded;
  const total = query.data?.total ?? 0;

  const duplicate = async (voyage: Voyage) => {
    try {
      const copy = await duplicateVoyage(voyage.id);
      onEdit({ voyageId: copy.id, duplicate: true });
    } catch (err) {
      await showActionError(err);
    }
  };
  const open = (voyage: Voyage) => navigate(voyage.is_chartered
    ? kPendingPaths.charterVoyage.to({ boatId: voyage.boat_id, voyageId: voyage.id })
    : kVoyagesPaths.voyage.to({ id: voyage.id }));

  const emptyText = month && (unfiltered.data?.data.length ?? 0) > 0 ? t('voyages.list.empty_month') : t('voyages.list.empty');

  return (
    <>
      <FilterBar>
        <SelectField
          name="status"
          label={t('voyages.filters.status')}
          value={status}
          onChange={(e) => setStatus(e.target.value as ListStatus)}
          options={kListStatuses.map((s) => ({ value: s, label: t(`voyages.status.${s}`) }))}
        />
        <SelectField
          name="month"
          label={t('voyages.filters.month')}
          value={month ?? ''}
          onChange={(e) => setMonth(e.target.value || null)}
          options={[{ value: '', label: t('voyages.filters.all_months') }, ...choices.map((m) => ({ value: m, label: formatMonth(m) }))]}
        />
        <SelectField
          name="boat"
          label={t('voyages.filters.boat')}
          value={boatId ?? ''}
          disabled={forced}
          onChange={(e) => setBoatId(e.target.value || null)}
          options={boatOptions}
        />
        {bound && boatId === bound && <Badge tone="info" title={t('voyages.filters.device_tip')}>{t('voyages.filters.device')}</Badge>}
      </FilterBar>
      {query.isPending ? (
        <Loading />
      ) : query.isError ? (
        <Notice tone="danger">{t('voyages.list.load_error', { message: query.error.message })}</Notice>
      ) : shown.length === 0 ? (
        <Notice tone="info">{emptyText}</Notice>
      ) : (
        <>
          {total > loaded.length && <Notice tone="info">{t('voyages.list.partial', { shown: loaded.length, total })}</Notice>}
          <div className="hv-voyage-grid">
            {shown.map((voyage) => (
              <VoyageCard
                key={voyage.id}
                voyage={voyage}
                busy={actions.busyId === voyage.id}
                onOpen={() => open(voyage)}
                onEdit={() => onEdit({ voyageId: voyage.id, duplicate: false, shown: voyage })}
                onDuplicate={() => void duplicate(voyage)}
                onStart={() => void actions.start(voyage)}
                onEnd={() => void actions.end(voyage)}
                onCancel={() => void actions.cancel(voyage)}
              />
            ))}
          </div>
        </>
      )}
      {actions.dialog}
    </>
  );
}

type View = 'list' | 'planning' | 'closures';

export default function VoyagesListPage() {
  const { t } = useTranslation();
  const canCreate = useCan('voyage:create');
  const [view, setView] = useState<View>('list');
  const [form, setForm] = useState<FormTarget | null>(null);

  const openEdit = async (target: FormTarget) => {
    if (target.voyageId) {
      try {
        await readVoyageForEdit(target.voyageId, target.shown);
      } catch (err) {
        await showActionError(err);
        return;
      }
    }
    setForm(target);
  };

  return (
    <div className="hv-page" data-page="VoyagesListPage">
      <PageHeader
        title={t('voyages.list.title')}
        actions={canCreate && <Button variant="primary" onClick={() => setForm({ voyageId: null, duplicate: false })}>{t('voyages.list.new')}</Button>}
      />
      <Tabs tabs={(['list', 'planning', 'closures'] as const).map((name) => ({ id: name, label: t(`voyages.views.${name}`) }))} selected={view} onSelect={setView} />
      {view === 'list' ? <ListView onEdit={(target) => void openEdit(target)} /> : <Notice tone="info">{t('voyages.views.not_available')}</Notice>}
      {form && <VoyageFormModal target={form} onClose={() => setForm(null)} />}
    </div>
  );
}
