// The stops of a voyage: the stop dialog (also used for the drafts of a new voyage) and the
// stops section of an existing voyage, whose writes go through the offline queue.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDateTime, formatNumber } from '../core/i18n/format';
import { fieldTable, formErrors } from '../core/api/field-errors';
import i18n from '../core/i18n/i18n';
import { toast } from '../core/ui/toast';
import { confirm, showActionError } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { SelectField, TextAreaField, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { randomUuid } from '../core/uuid';
import { useStops } from './api/get-stops';
import { refreshAfterStopWrite } from './api/itinerary-refresh';
import { type StopWrite, writeStop } from './api/write-stop';
import { CargoPicker } from './cargo-picker';
import { PortAutocomplete } from './port-autocomplete';
import { movedStopIds, sortStops, type StopOrder } from './sort-stops';
import { stopBody, type StopForm, stopFormRefusal } from './stop-form';
import { localDateTime } from './voyage-readings';
import type { StopType, VoyageStop } from './voyage-types';

const kStopTypes: readonly StopType[] = ['loading', 'transit', 'unloading'];
const kSymbols: Record<StopType, string> = { loading: '⬆', transit: '↔', unloading: '⬇' };
const text = (value: unknown) => (value === null || value === undefined ? '' : String(value).replace('.', ','));
const local = (iso: string | null | undefined) => (iso ? localDateTime(Date.parse(iso)) : '');

function formOf(stop: VoyageStop | null): StopForm {
  return {
    stopType: stop?.stop_type ?? 'loading',
    port: stop?.port ?? '',
    eurisIsrs: stop?.euris_isrs ?? null,
    plannedAt: local(stop?.planned_at),
    actualAt: local(stop?.actual_at),
    cargoType: stop?.cargo_type ?? '',
    cargoTonnageT: text(stop?.cargo_tonnage_t),
    cargoContainerCount: text(stop?.cargo_container_count),
    cargoDescription: stop?.cargo_description ?? '',
    loiPlancheHours: text(stop?.loi_planche_hours),
    surestariesHours: text(stop?.surestaries_hours),
    notes: stop?.notes ?? '',
  };
}

/** A stop of a new voyage: the body to post once the voyage exists, and the stop as shown. */
export interface DraftStop {
  body: Record<string, unknown>;
  stop: VoyageStop;
}

function draftStop(body: Record<string, unknown>, sequence: number): VoyageStop {
  return {
    id: String(body.id), sequence, stop_type: body.stopType as StopType, port: String(body.port), euris_isrs: body.eurisIsrs as string | null,
    planned_at: body.plannedAt as string | null, actual_at: body.actualAt as string | null, cargo_type: body.cargoType as string | null,
    cargo_tonnage_t: body.cargoTonnageT as number | null, cargo_container_count: body.cargoContainerCount as number | null,
    cargo_description: body.cargoDescription as string | null, loi_planche_hours: body.loiPlancheHours as number | null,
    surestaries_hours: body.surestariesHours as number | null, notes: body.notes as string | null,
  };
}

export interface StopDialogProps {
  stop: VoyageStop | null;
  /** Receives the write body (with a fresh id for a new stop). */
  onSave(body: Record<string, unknown>): Promise<void>;
  onClose(): void;
}

// The service's field names on the dialog's fields; the port, type and notes under the dialog with their labels.
const kStopFormFields = fieldTable(
  { plannedAt: 'stop_planned_at', actualAt: 'stop_actual_at', cargoTonnageT: 'stop_tonnage', cargoContainerCount: 'stop_containers', cargoDescription: 'stop_description', loiPlancheHours: 'stop_laytime', surestariesHours: 'stop_surestaries' },
  undefined,
  (wire) => {
    const key = ({ port: 'port', stopType: 'type', cargoType: 'cargo_type', notes: 'notes' } as Record<string, string>)[wire];
    return key ? i18n.t(`voyages.stop.${key}`) : null;
  },
);

export function StopDialog({ stop, onSave, onClose }: StopDialogProps) {
  const { t } = useTranslation();
  const [form, setForm] = useState<StopForm>(() => formOf(stop));
  const [error, setError] = useState<string | null>(null);
  const [fieldErrors, setFieldErrors] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<StopForm>) => setForm((f) => ({ ...f, ...patch }));
  const cargo = form.stopType !== 'transit';

  const save = async () => {
    const refusal = stopFormRefusal(form);
    setFieldErrors({});
    if (refusal) return setError(t(refusal.key));
    setBusy(true);
    try {
      await onSave(stop ? stopBody(form) : { id: randomUuid(), ...stopBody(form) });
      toast(t('voyages.done.stop_saved'), 'success');
    } catch (err) {
      const placed = formErrors(err, kStopFormFields);
      setFieldErrors(placed.fields);
      setError(placed.summary);
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <>
      <Button variant="ghost" onClick={onClose}>{t('voyages.stop.cancel')}</Button>
      <Button variant="primary" busy={busy} onClick={() => void save()}>{t('voyages.stop.save')}</Button>
    </>
  );
  return (
    <Modal title={t(stop ? 'voyages.stop.edit_title' : 'voyages.stop.new_title')} onClose={onClose} footer={footer} size="medium">
      <div className="hv-stack-sm" data-stop-dialog>
        {busy && <Notice tone="info" title={t(stop ? 'voyages.stop.saving_edit' : 'voyages.stop.saving_new')}>{t('voyages.stop.saving_text')}</Notice>}
        <div className="hv-row" role="group" aria-label={t('voyages.stop.type')}>
          {kStopTypes.map((type) => (
            <Button key={type} name={`stop-type-${type}`} variant={form.stopType === type ? 'primary' : 'ghost'} onClick={() => set({ stopType: type })}>
              {kSymbols[type]} {t(`voyages.stop_type.${type}`)}
            </Button>
          ))}
        </div>
        <PortAutocomplete label={t('voyages.stop.port')} name="stop_port" value={form.port} onChange={(port, picked) => set({ port, eurisIsrs: picked?.locode ?? null })} />
        <div className="hv-voyage-form-grid">
          <TextField name="stop_planned_at" error={fieldErrors.stop_planned_at} type="datetime-local" label={t('voyages.stop.planned_at')} value={form.plannedAt} onChange={(e) => set({ plannedAt: e.target.value })} />
          <TextField name="stop_actual_at" error={fieldErrors.stop_actual_at} type="datetime-local" label={t('voyages.stop.actual_at')} value={form.actualAt} onChange={(e) => set({ actualAt: e.target.value })} />
          {cargo && (
            <>
              <CargoPicker name="stop_cargo_type" label={t('voyages.stop.cargo_type')} value={form.cargoType} onChange={(cargoType) => set({ cargoType })} />
              <TextField name="stop_tonnage" error={fieldErrors.stop_tonnage} inputMode="decimal" label={t('voyages.stop.tonnage')} value={form.cargoTonnageT} onChange={(e) => set({ cargoTonnageT: e.target.value })} />
              <TextField name="stop_containers" error={fieldErrors.stop_containers} inputMode="numeric" label={t('voyages.stop.containers')} value={form.cargoContainerCount} onChange={(e) => set({ cargoContainerCount: e.target.value })} />
              <TextField name="stop_description" error={fieldErrors.stop_description} label={t('voyages.stop.description')} value={form.cargoDescription} onChange={(e) => set({ cargoDescription: e.target.value })} />
              <TextField name="stop_laytime" error={fieldErrors.stop_laytime} inputMode="decimal" label={t('voyages.stop.laytime')} value={form.loiPlancheHours} onChange={(e) => set({ loiPlancheHours: e.target.value })} />
              <TextField name="stop_surestaries" error={fieldErrors.stop_surestaries} inputMode="decimal" label={t('voyages.stop.surestaries')} hint={t('voyages.stop.surestaries_hint')} value={form.surestariesHours} onChange={(e) => set({ surestariesHours: e.target.value })} />
            </>
          )}
        </div>
        <TextAreaField name="stop_notes" label={t('voyages.stop.notes')} value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
        {error && <Notice tone="danger">{error}</Notice>}
      </div>
    </Modal>
  );
}

function StopLine({ stop, position }: { stop: VoyageStop; position: number }) {
  const { t } = useTranslation();
  const cargo = [
    stop.cargo_type,
    stop.cargo_tonnage_t !== null && stop.cargo_tonnage_t !== undefined ? `${formatNumber(stop.cargo_tonnage_t)} t` : null,
    stop.cargo_container_count ? `${formatNumber(stop.cargo_container_count)} ${t('voyages.stop.boxes')}` : null,
  ].filter(Boolean).join(' · ');
  return (
    <div className="hv-stop__body">
      <span>
        <span className="hv-strong">#{position}</span> {kSymbols[stop.stop_type]} {t(`voyages.stop_type.${stop.stop_type}`)} — <span className="hv-stop__port">{stop.port}</span>
      </span>
      {cargo && <span className="hv-muted">{cargo}</span>}
      {stop.surestaries_hours !== null && stop.surestaries_hours !== undefined && (
        <span className="hv-muted">{t('voyages.stop.surestaries_line', { hours: formatNumber(stop.surestaries_hours, { maximumFractionDigits: 2 }) })}</span>
      )}
      {stop.planned_at && <span className="hv-muted">{t('voyages.stop.planned_line')} {formatDateTime(stop.planned_at)}</span>}
      {stop.actual_at && <span className="hv-muted">{t('voyages.stop.actual_line')} {formatDateTime(stop.actual_at)}</span>}
      {stop.notes && <span className="hv-prewrap">{stop.notes}</span>}
    </div>
  );
}

/** The stops of a new voyage, kept in the dialog until the voyage exists. */
export function DraftStops({ stops, onChange }: { stops: DraftStop[]; onChange(stops: DraftStop[]): void }) {
  const { t } = useTranslation();
  const [adding, setAdding] = useState(false);
  return (
    <section className="hv-stack-sm" data-draft-stops>
      <h3>{t('voyages.stops.optional_title')}</h3>
      <ul className="hv-stop-list">
        {stops.map((draft, index) => (
          <li key={draft.stop.id} className="hv-stop">
            <StopLine stop={draft.stop} position={index + 1} />
            <Button variant="ghost" onClick={() => onChange(stops.filter((s) => s !== draft))}>{t('voyages.stops.delete')}</Button>
          </li>
        ))}
      </ul>
      <div><Button onClick={() => setAdding(true)}>{t('voyages.stops.add')}</Button></div>
      {adding && (
        <StopDialog
          stop={null}
          onClose={() => setAdding(false)}
          onSave={async (body) => {
            onChange([...stops, { body, stop: draftStop(body, stops.length + 1) }]);
            setAdding(false);
          }}
        />
      )}
    </section>
  );
}

export function VoyageStopsSection({ voyageId, frozen }: { voyageId: string; frozen: boolean }) {
  const { t } = useTranslation();
  const query = useStops(voyageId);
  const [order, setOrder] = useState<StopOrder>('sequence');
  const [editing, setEditing] = useState<VoyageStop | 'new' | null>(null);
  const [recomputing, setRecomputing] = useState(false);
  const shown = sortStops(query.data ?? [], order);

  const write = async (change: StopWrite) => {
    await writeStop(voyageId, change);
    setRecomputing(true);
    refreshAfterStopWrite(voyageId, () => setRecomputing(false));
  };
  const guarded = async (change: StopWrite) => {
    try {
      await write(change);
    } catch (err) {
      await showActionError(err);
    }
  };
  const remove = async (stop: VoyageStop) => {
    const ok = await confirm({
      title: t('voyages.stops.delete_title'),
      message: t('voyages.stops.delete_message', { type: t(`voyages.stop_type.${stop.stop_type}`), port: stop.port }),
      variant: 'danger',
      confirmLabel: t('voyages.stops.delete'),
    });
    if (ok) await guarded({ kind: 'delete', stopId: stop.id });
  };
  const move = (index: number, step: -1 | 1) => {
    const ids = movedStopIds(shown, index, step);
    if (ids) void guarded({ kind: 'reorder', stopIds: ids });
  };
  const reorderTip = order === 'sequence' ? undefined : t('voyages.stops.reorder_only_sequence');

  return (
    <section className="hv-stack-sm" data-stops-section>
      <h3>{t('voyages.stops.title')}</h3>
      <p className="hv-muted">{t('voyages.stops.subtitle')}</p>
      {recomputing && <Notice tone="info">{t('voyages.stops.recomputing')}</Notice>}
      {shown.length >= 2 && (
        <SelectField
          name="stop_order"
          label={t('voyages.stops.sort')}
          value={order}
          onChange={(e) => setOrder(e.target.value as StopOrder)}
          options={(['sequence', 'planned', 'type'] as const).map((o) => ({ value: o, label: t(`voyages.stops.order_${o}`) }))}
        />
      )}
      {query.isPending ? null : shown.length === 0 ? (
        <p className="hv-muted">{t('voyages.stops.empty')}</p>
      ) : (
        <ul className="hv-stop-list">
          {shown.map((stop, index) => (
            <li key={stop.id} className="hv-stop" data-stop-id={stop.id}>
              <StopLine stop={stop} position={index + 1} />
              {!frozen && (
                <div className="hv-row">
                  <Button variant="ghost" aria-label="↑" title={reorderTip} disabled={order !== 'sequence' || index === 0} onClick={() => move(index, -1)}>↑</Button>
                  <Button variant="ghost" aria-label="↓" title={reorderTip} disabled={order !== 'sequence' || index === shown.length - 1} onClick={() => move(index, 1)}>↓</Button>
                  <Button variant="ghost" onClick={() => setEditing(stop)}>{t('voyages.stops.edit')}</Button>
                  <Button variant="ghost" onClick={() => void remove(stop)}>{t('voyages.stops.delete')}</Button>
                </div>
              )}
            </li>
          ))}
        </ul>
      )}
      {!frozen && <div><Button onClick={() => setEditing('new')}>{t('voyages.stops.add')}</Button></div>}
      {editing && (
        <StopDialog
          stop={editing === 'new' ? null : editing}
          onClose={() => setEditing(null)}
          onSave={async (body) => {
            await write(editing === 'new' ? { kind: 'create', body } : { kind: 'update', stopId: editing.id, body });
            setEditing(null);
          }}
        />
      )}
    </section>
  );
}
