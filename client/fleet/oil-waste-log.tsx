// "Carnet de contrôle des huiles usées (CDNI)": deliveries of oily waste to reception stations,
// their entry and deletion, and the booklet as a PDF.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { openAndSave } from '../core/api/files';
import { parseNumber } from '../core/format/numbers';
import { formatDate, formatNumber } from '../core/i18n/format';
import { useCan } from '../core/session/session';
import { showActionError } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { Card } from '../core/ui/card';
import { Checkbox, SelectField, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { createOilWasteDelivery } from './api/create-oil-waste-delivery';
import { oilWasteQueryOptions, useOilWaste } from './api/get-oil-waste';
import { confirmDelete, useSubmit } from './fleet-actions';
import { kWasteTypes, kWasteUnits } from './fleet-types';

export function todayIso(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

function DeliveryForm({ boatId, onClose }: { boatId: string; onClose(): void }) {
  const { t } = useTranslation();
  const [v, setV] = useState({ delivery_date: todayIso(), waste_type: 'used_oil', quantity: '', unit: 'l', station_name: '', location: '', confirmation_reference: '', station_stamped: false });
  const { busy, error, setError, run } = useSubmit();
  const set = (key: keyof typeof v, value: string | boolean) => setV((old) => ({ ...old, [key]: value }));
  const save = async () => {
    const quantity = parseNumber(v.quantity);
    if (quantity === null || quantity <= 0) return setError(t('fleet.oil.quantity_required'));
    const text = (s: string) => (s.trim() ? s.trim() : null);
    await run(async () => {
      await createOilWasteDelivery(boatId, {
        delivery_date: v.delivery_date, waste_type: v.waste_type, quantity, unit: v.unit, station_name: text(v.station_name), location: text(v.location), confirmation_reference: text(v.confirmation_reference), station_stamped: v.station_stamped,
      });
      onClose();
    });
  };
  return (
    <Modal title={t('fleet.oil.add')} onClose={onClose} size="medium" footer={<><Button onClick={onClose}>{t('dialog.cancel')}</Button><Button variant="primary" busy={busy} onClick={() => void save()}>{t('fleet.actions.save')}</Button></>}>
      <div className="hv-form-grid">
        {error && <Notice tone="danger">{error}</Notice>}
        <TextField label={t('fleet.oil.date')} type="date" value={v.delivery_date} onChange={(e) => set('delivery_date', e.target.value)} />
        <SelectField label={t('fleet.oil.type')} value={v.waste_type} onChange={(e) => set('waste_type', e.target.value)} options={kWasteTypes.map((w) => ({ value: w, label: t(`fleet.oil.waste.${w}`) }))} />
        <TextField label={t('fleet.oil.quantity')} inputMode="decimal" value={v.quantity} onChange={(e) => set('quantity', e.target.value)} />
        <SelectField label={t('fleet.oil.unit')} value={v.unit} onChange={(e) => set('unit', e.target.value)} options={kWasteUnits.map((u) => ({ value: u, label: u }))} />
        <TextField label={t('fleet.oil.station')} value={v.station_name} onChange={(e) => set('station_name', e.target.value)} />
        <TextField label={t('fleet.oil.place')} value={v.location} onChange={(e) => set('location', e.target.value)} />
        <TextField label={t('fleet.oil.reference')} value={v.confirmation_reference} onChange={(e) => set('confirmation_reference', e.target.value)} />
        <Checkbox label={t('fleet.oil.stamped')} checked={v.station_stamped} onChange={(e) => set('station_stamped', e.target.checked)} />
      </div>
    </Modal>
  );
}

export function OilWasteLog({ boatId }: { boatId: string }) {
  const { t } = useTranslation();
  const query = useOilWaste(boatId);
  const canAdd = useCan('fuel:create');
  const canDelete = useCan('fuel:delete');
  const [adding, setAdding] = useState(false);
  const remove = (id: string) => confirmDelete({ title: t('fleet.oil.delete_title') }, `/api/oil-waste-deliveries/${encodeURIComponent(id)}`, oilWasteQueryOptions(boatId).queryKey);
  const booklet = async () => {
    try {
      await openAndSave(`/api/oil-waste-deliveries/carnet/pdf?boat_id=${encodeURIComponent(boatId)}`, 'carnet-huiles-usees.pdf');
    } catch (err) {
      await showActionError(err);
    }
  };
  return (
    <Card title={t('fleet.oil.title')} data-testid="oil-waste-log">
      <div className="hv-row">
        {canAdd && <Button variant="primary" onClick={() => setAdding(true)}>{t('fleet.oil.add')}</Button>}
        <Button onClick={() => void booklet()}>{t('fleet.oil.pdf')}</Button>
      </div>
      {query.isError && <Notice tone="danger">{query.error.message}</Notice>}
      {query.data && (query.data.length === 0 ? (
        <p className="hv-muted">{t('fleet.oil.empty')}</p>
      ) : (
        <table className="hv-table">
          <thead>
            <tr>
              <th>{t('fleet.oil.date')}</th><th>{t('fleet.oil.type')}</th><th>{t('fleet.oil.quantity')}</th><th>{t('fleet.oil.station')}</th>
              <th>{t('fleet.oil.place')}</th><th>{t('fleet.oil.reference')}</th><th>{t('fleet.oil.stamped_short')}</th><th />
            </tr>
          </thead>
          <tbody>
            {query.data.map((d) => (
              <tr key={d.id}>
                <td>{formatDate(d.delivery_date)}</td>
                <td>{t(`fleet.oil.waste.${d.waste_type}`)}</td>
                <td>{formatNumber(d.quantity)} {d.unit}</td>
                <td>{d.station_name}</td>
                <td>{d.location}</td>
                <td>{d.confirmation_reference}</td>
                <td>{d.station_stamped ? '✓' : ''}</td>
                <td>{canDelete && <Button variant="ghost" onClick={() => void remove(d.id)}>{t('fleet.actions.delete')}</Button>}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ))}
      {adding && <DeliveryForm boatId={boatId} onClose={() => setAdding(false)} />}
    </Card>
  );
}
