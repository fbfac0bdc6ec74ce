// A boat's on-board equipment, a tab of the boat sheet: items by category and status, unfolded to their compatible stock
// items and, on demand, their intervention history.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useParams } from 'react-router';
import { apiFetch } from '../core/api/api-fetch';
import { invalidate } from '../core/api/invalidate';
import { formatDate, formatEur, formatNumber } from '../core/i18n/format';
import { useCan } from '../core/session/session';
import { showActionError } from '../core/shell/dialogs';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Card } from '../core/ui/card';
import { SelectField, TextAreaField, TextField } from '../core/ui/fields';
import { Loading } from '../core/ui/loading';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { PageHeader } from '../core/ui/page-header';
import { useBoat } from './api/get-boat';
import { BoatSheetTabs } from './boat-sheet-tabs';
import { useBoatItems } from './api/get-boat-items';
import { useEquipmentInterventions, type Intervention } from './api/get-equipment-interventions';
import { equipmentsQueryOptions, useEquipments } from './api/get-equipments';
import { confirmDelete, useSubmit } from './fleet-actions';
import { kEquipmentCategories, kEquipmentStatuses, type Equipment } from './fleet-types';
import './fleet.css';
import { kFleetPaths } from './paths';

const kEquipmentText = ['name', 'manufacturer', 'model', 'serial_number', 'last_inspection_date', 'next_inspection_date', 'notes'] as const;

/** Date = completion, else scheduled, else creation; cost = parts + labour + external service. */
export function interventionLine(i: Intervention): { date: string | null; title: string; cost: number } {
  return {
    date: i.completed_at ?? i.scheduled_at ?? i.created_at ?? null,
    title: i.title || i.reference || '',
    cost: (i.parts_cost_eur ?? 0) + (i.labour_cost_eur ?? 0) + (i.external_cost_eur ?? 0),
  };
}

function History({ equipmentId }: { equipmentId: string }) {
  const { t } = useTranslation();
  const query = useEquipmentInterventions(equipmentId);
  if (query.isPending) return <Loading />;
  if (query.isError) return <p className="hv-muted">{t('fleet.equipment.history_unavailable')}</p>;
  if (query.data.length === 0) return <p className="hv-muted">{t('fleet.equipment.history_empty')}</p>;
  return (
    <ul>
      {query.data.map((i) => {
        const line = interventionLine(i);
        return <li key={i.id}>{formatDate(line.date)} · {line.title} · {formatEur(line.cost, { maximumFractionDigits: 0 })} · {i.status}</li>;
      })}
    </ul>
  );
}

/** Links stock items to the equipment; hidden while the stock catalogue does not answer. */
function CompatibleItemPicker({ boatId, equipment }: { boatId: string; equipment: Equipment }) {
  const { t } = useTranslation();
  const [choice, setChoice] = useState('');
  const items = useBoatItems(boatId);
  const linked = new Set((equipment.compatible_items ?? []).map((i) => i.item_id));
  const offered = (items.data ?? []).filter((i) => !linked.has(i.id));
  if (!items.data || offered.length === 0) return null;
  const add = async () => {
    try {
      await apiFetch(`/api/equipments/${encodeURIComponent(equipment.id)}/compatible-items`, { method: 'POST', body: { item_id: choice, recommended_quantity: 1 } });
      setChoice('');
      await invalidate(equipmentsQueryOptions(boatId).queryKey);
    } catch (err) {
      await showActionError(err);
    }
  };
  return (
    <div className="hv-row">
      <SelectField label={t('fleet.equipment.add_compatible')} value={choice} onChange={(e) => setChoice(e.target.value)}
        options={[{ value: '', label: '—' }, ...offered.map((i) => ({ value: i.id, label: [i.reference, i.name].filter(Boolean).join(' · ') }))]} />
      <Button disabled={!choice} onClick={() => void add()}>{t('fleet.equipment.link')}</Button>
    </div>
  );
}

async function unlinkItem(boatId: string, equipmentId: string, itemId: string): Promise<void> {
  try {
    await apiFetch(`/api/equipments/${encodeURIComponent(equipmentId)}/compatible-items/${encodeURIComponent(itemId)}`, { method: 'DELETE' });
    await invalidate(equipmentsQueryOptions(boatId).queryKey);
  } catch (err) {
    await showActionError(err);
  }
}

function EquipmentForm({ boatId, equipment, onClose }: { boatId: string; equipment: Equipment | null; onClose(): void }) {
  const { t } = useTranslation();
  const [v, setV] = useState<Record<string, string>>(() => ({
    category: equipment?.category ?? 'other',
    status: equipment?.status ?? 'operational',
    ...Object.fromEntries(kEquipmentText.map((k) => [k, equipment?.[k] ?? ''])),
  }));
  const { busy, error, setError, run } = useSubmit();
  const save = async () => {
    if (!v.name.trim()) return setError(t('fleet.form.name_required'));
    const body = Object.fromEntries(Object.entries(v).map(([k, value]) => [k, value.trim() === '' ? null : value.trim()]));
    await run(async () => {
      if (equipment) await apiFetch(`/api/equipments/${encodeURIComponent(equipment.id)}`, { method: 'PATCH', body });
      else await apiFetch(`/api/boats/${encodeURIComponent(boatId)}/equipments`, { method: 'POST', body });
      await invalidate(equipmentsQueryOptions(boatId).queryKey);
      onClose();
    });
  };
  const field = (k: (typeof kEquipmentText)[number]) =>
    k === 'notes' ? (
      <TextAreaField key={k} label={t(`fleet.equipment.f_${k}`)} value={v[k]} onChange={(e) => setV({ ...v, [k]: e.target.value })} />
    ) : (
      <TextField key={k} label={t(`fleet.equipment.f_${k}`)} type={k.endsWith('_date') ? 'date' : 'text'} value={v[k]} onChange={(e) => setV({ ...v, [k]: e.target.value })} />
    );
  return (
    <Modal title={equipment ? t('fleet.equipment.edit') : t('fleet.equipment.add')} onClose={onClose} size="medium"
      footer={<><Button onClick={onClose}>{t('dialog.cancel')}</Button><Button variant="primary" busy={busy} onClick={() => void save()}>{t('fleet.actions.save')}</Button></>}>
      <div className="hv-form-grid">
        {error && <Notice tone="danger">{error}</Notice>}
        {field('name')}
        <SelectField label={t('fleet.equipment.f_category')} value={v.category} onChange={(e) => setV({ ...v, category: e.target.value })} options={kEquipmentCategories.map((c) => ({ value: c, label: t(`fleet.equipment.category.${c}`) }))} />
        <SelectField label={t('fleet.equipment.f_status')} value={v.status} onChange={(e) => setV({ ...v, status: e.target.value })} options={kEquipmentStatuses.map((s) => ({ value: s, label: t(`fleet.equipment.state.${s}`) }))} />
        {kEquipmentText.filter((k) => k !== 'name').map(field)}
      </div>
    </Modal>
  );
}

function EquipmentCard({ boatId, equipment }: { boatId: string; equipment: Equipment }) {
  const { t } = useTranslation();
  const canUpdate = useCan('inventory:update');
  const canDelete = useCan('inventory:delete');
  const [open, setOpen] = useState(false);
  const [history, setHistory] = useState(false);
  const [editing, setEditing] = useState(false);
  const remove = () =>
    confirmDelete({ title: t('fleet.equipment.delete_title', { name: equipment.name }) }, `/api/equipments/${encodeURIComponent(equipment.id)}`, equipmentsQueryOptions(boatId).queryKey);
  const tone = equipment.status === 'operational' ? 'success' : equipment.status === 'maintenance_needed' ? 'warning' : 'danger';
  return (
    <Card data-equipment-id={equipment.id}>
      <div className="hv-equipment__head">
        <button type="button" className="hv-link-button hv-strong" aria-expanded={open} onClick={() => setOpen(!open)}>{equipment.name}</button>
        <span className="hv-row">
          <Badge>{t(`fleet.equipment.category.${equipment.category}`)}</Badge>
          <Badge tone={tone}>{t(`fleet.equipment.state.${equipment.status}`)}</Badge>
        </span>
      </div>
      <div className="hv-muted">{[equipment.manufacturer, equipment.model, equipment.serial_number].filter(Boolean).join(' · ')}</div>
      {equipment.next_inspection_date && <div className="hv-muted">{t('fleet.equipment.f_next_inspection_date')} : {formatDate(equipment.next_inspection_date)}</div>}
      {open && (
        <div className="hv-stack-sm">
          <p className="hv-strong">{t('fleet.equipment.compatible')}</p>
          {(equipment.compatible_items ?? []).length === 0 ? (
            <p className="hv-muted">{t('fleet.equipment.no_compatible')}</p>
          ) : (
            <ul>
              {equipment.compatible_items!.map((item) => (
                <li key={item.item_id}>
                  {item.reference} · {item.name} ×{formatNumber(item.recommended_quantity)} · {t('fleet.equipment.stock')} {formatNumber(item.current_stock)}
                  {canUpdate && <Button variant="ghost" onClick={() => void unlinkItem(boatId, equipment.id, item.item_id)}>{t('fleet.actions.remove')}</Button>}
                </li>
              ))}
            </ul>
          )}
          {canUpdate && <CompatibleItemPicker boatId={boatId} equipment={equipment} />}
          {history ? <History equipmentId={equipment.id} /> : <Button variant="ghost" onClick={() => setHistory(true)}>{t('fleet.equipment.show_history')}</Button>}
        </div>
      )}
      {(canUpdate || canDelete) && (
        <div className="hv-row">
          {canUpdate && <Button variant="ghost" onClick={() => setEditing(true)}>{t('fleet.actions.edit')}</Button>}
          {canDelete && <Button variant="ghost" onClick={() => void remove()}>{t('fleet.actions.delete')}</Button>}
        </div>
      )}
      {editing && <EquipmentForm boatId={boatId} equipment={equipment} onClose={() => setEditing(false)} />}
    </Card>
  );
}

export default function BoatEquipmentsPage() {
  const { t } = useTranslation();
  const { id = '' } = useParams();
  const boat = useBoat(id);
  const query = useEquipments(id);
  const canCreate = useCan('inventory:create');
  const [adding, setAdding] = useState(false);
  return (
    <div className="hv-page" data-page="BoatEquipmentsPage">
      <PageHeader
        title={t('fleet.equipment.title', { name: boat.data?.name ?? '' })}
        actions={
          <>
            <Link to={kFleetPaths.boat.to({ id })}>{t('fleet.equipment.back')}</Link>
            {canCreate && <Button variant="primary" onClick={() => setAdding(true)}>{t('fleet.equipment.add')}</Button>}
          </>
        }
      />
      <BoatSheetTabs boatId={id} selected="equipments" />
      {boat.isError ? (
        <Notice tone="warning">{t('fleet.sheet.not_found')}</Notice>
      ) : query.isPending ? (
        <Loading />
      ) : query.isError ? (
        <Notice tone="danger">{query.error.message}</Notice>
      ) : query.data.length === 0 ? (
        <Notice tone="info">{t('fleet.equipment.empty')}</Notice>
      ) : (
        <div className="hv-boat-grid">
          {query.data.map((e) => <EquipmentCard key={e.id} boatId={id} equipment={e} />)}
        </div>
      )}
      {adding && <EquipmentForm boatId={id} equipment={null} onClose={() => setAdding(false)} />}
    </div>
  );
}
