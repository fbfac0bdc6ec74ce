// "Ma flotte": the organisation's boats and barges as cards, with the ways to add one.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { formatNumber } from '../core/i18n/format';
import { useCan } from '../core/session/session';
import { confirm, showActionError } from '../core/shell/dialogs';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Loading } from '../core/ui/loading';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { PageHeader } from '../core/ui/page-header';
import { Tabs } from '../core/ui/tabs';
import { deleteBoat } from './api/delete-boat';
import { useBoats } from './api/get-boats';
import { BoatForm } from './boat-form';
import { enginePowerHp } from './engine-power';
import type { Boat } from './fleet-types';
import { LookupWizard } from './lookup-wizard';
import { boatTypeKey, splitFleet } from './visible-boats';
import './fleet.css';
import { kFleetPaths } from './paths';

type AddMode = null | 'choice' | 'lookup' | 'pdf' | 'manual';
type Editing = { boat: Boat | null; type: string; fromPdf: boolean } | null;

function BoatCard({ boat, onOpen, onEdit, onDelete }: { boat: Boat; onOpen(): void; onEdit?: () => void; onDelete?: () => void }) {
  const { t } = useTranslation();
  const hp = enginePowerHp({ power_hp: boat.engine_power_hp, power_kw: null });
  const power = hp ? `${formatNumber(hp)} cv` : boat.engine_power_kw ? `${formatNumber(boat.engine_power_kw)} kW` : null;
  const ids = [t(boatTypeKey(boat.boat_type)), boat.eni && `ENI ${boat.eni}`, boat.mmsi && `MMSI ${boat.mmsi}`].filter(Boolean).join(' · ');
  const figures: [string, string | null][] = [
    ['fleet.card.length', boat.length_overall !== null ? `${formatNumber(boat.length_overall)} m` : null],
    ['fleet.card.beam', boat.beam_overall !== null ? `${formatNumber(boat.beam_overall)} m` : null],
    ['fleet.card.deadweight', boat.deadweight_tonnage !== null ? `${formatNumber(boat.deadweight_tonnage)} t` : null],
    ['fleet.card.home_port', boat.home_port],
    ['fleet.card.engine', [boat.engine_brand, power].filter(Boolean).join(' ') || null],
  ];
  return (
    <article className="hv-card hv-boat-card" data-boat-id={boat.id}>
      <button type="button" className="hv-boat-card__open" onClick={onOpen}>
        <span className="hv-boat-card__title">
          <span className="hv-strong hv-boat-card__name">{boat.name}</span>
          <Badge tone={boat.status === 'active' ? 'success' : 'neutral'}>{t(`fleet.status.${boat.status}`)}</Badge>
          {boat.ai_analysis_id && <Badge tone="info">{t('fleet.card.ai')}</Badge>}
        </span>
        <span className="hv-muted">{ids}</span>
        <span className="hv-boat-card__figures">
          {figures.map(([key, value]) => value && (
            <span key={key}>
              <span className="hv-muted">{t(key)} </span>
              {value}
            </span>
          ))}
        </span>
      </button>
      {(onEdit || onDelete) && (
        <div className="hv-row hv-boat-card__actions">
          {onEdit && <Button variant="ghost" onClick={onEdit}>{t('fleet.actions.edit')}</Button>}
          {onDelete && <Button variant="ghost" onClick={onDelete}>{t('fleet.actions.delete')}</Button>}
        </div>
      )}
    </article>
  );
}

function AddChoice({ onPick, onClose }: { onPick(mode: AddMode): void; onClose(): void }) {
  const { t } = useTranslation();
  return (
    <Modal title={t('fleet.add.title')} onClose={onClose} size="medium">
      <p>{t('fleet.add.question')}</p>
      <div className="hv-stack-sm">
        <Button variant="primary" onClick={() => onPick('lookup')}>
          {t('fleet.add.by_code')} <Badge tone="success">{t('fleet.add.recommended')}</Badge>
        </Button>
        <Button onClick={() => onPick('pdf')}>{t('fleet.add.from_pdf')}</Button>
        <Button onClick={() => onPick('manual')}>{t('fleet.add.by_hand')}</Button>
      </div>
    </Modal>
  );
}

export default function BoatsListPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const query = useBoats();
  const canCreate = useCan('boat:create');
  const canUpdate = useCan('boat:update');
  const canDelete = useCan('boat:delete');
  const [tab, setTab] = useState<'boats' | 'barges'>('boats');
  const [adding, setAdding] = useState<AddMode>(null);
  const [editing, setEditing] = useState<Editing>(null);

  const fleet = splitFleet(query.data ?? []);
  const hasBarges = fleet.barges.length > 0;
  const onBargeTab = hasBarges && tab === 'barges';
  const shown = onBargeTab ? fleet.barges : fleet.boats;

  const remove = async (boat: Boat) => {
    const ok = await confirm({
      title: t('fleet.delete.title', { name: boat.name }),
      message: t('fleet.delete.message'),
      variant: 'danger',
      confirmLabel: t('fleet.actions.delete'),
    });
    if (!ok) return;
    try {
      await deleteBoat(boat.id);
    } catch (err) {
      await showActionError(err);
    }
  };

  const pick = (mode: AddMode) => {
    setAdding(null);
    if (mode === 'lookup') setAdding('lookup');
    else if (mode === 'pdf' || mode === 'manual') setEditing({ boat: null, type: 'automoteur', fromPdf: mode === 'pdf' });
  };

  const addButton = canCreate && (
    onBargeTab ? (
      <Button variant="primary" onClick={() => setEditing({ boat: null, type: 'barge', fromPdf: false })}>{t('fleet.add.barge')}</Button>
    ) : (
      <Button variant="primary" onClick={() => setAdding('choice')}>{t('fleet.add.boat')}</Button>
    )
  );

  return (
    <div className="hv-page" data-page="BoatsListPage">
      <PageHeader title={t('fleet.list.title')} subtitle={t('fleet.list.subtitle')} actions={addButton} />
      {hasBarges && (
        <Tabs
          tabs={(['boats', 'barges'] as const).map((name) => ({
            id: name,
            label: t(`fleet.list.tab_${name}`, { count: name === 'boats' ? fleet.boats.length : fleet.barges.length }),
          }))}
          selected={tab}
          onSelect={setTab}
        />
      )}
      {query.isPending ? (
        <Loading />
      ) : query.isError ? (
        <Notice tone="danger">{query.error.message}</Notice>
      ) : shown.length === 0 ? (
        <Notice tone="info">{t('fleet.list.empty')}</Notice>
      ) : (
        <div className="hv-boat-grid">
          {shown.map((boat) => (
            <BoatCard
              key={boat.id}
              boat={boat}
              onOpen={() => navigate(kFleetPaths.boat.to({ id: boat.id }))}
              onEdit={canUpdate ? () => setEditing({ boat, type: boat.boat_type, fromPdf: false }) : undefined}
              onDelete={canDelete ? () => void remove(boat) : undefined}
            />
          ))}
        </div>
      )}
      {adding === 'choice' && <AddChoice onPick={pick} onClose={() => setAdding(null)} />}
      {adding === 'lookup' && (
        <LookupWizard
          onClose={() => setAdding(null)}
          onCreated={(boat) => navigate(kFleetPaths.boat.to({ id: boat.id }))}
        />
      )}
      {editing && (
        <BoatForm
          boat={editing.boat}
          initialType={editing.type}
          startWithPdf={editing.fromPdf}
          onClose={() => setEditing(null)}
          onSaved={() => setEditing(null)}
        />
      )}
    </div>
  );
}
