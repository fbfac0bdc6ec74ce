// The sheet's engines: each with its own hour counter, readings, replacement (the old engine is
// archived with its history) and deletion.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { fieldTable } from '../core/api/field-errors';
import { invalidate } from '../core/api/invalidate';
import { parseNumber } from '../core/format/numbers';
import { formatNumber } from '../core/i18n/format';
import type { Message } from '../core/i18n/message';
import { useCan } from '../core/session/session';
import { Button } from '../core/ui/button';
import { Card } from '../core/ui/card';
import { Checkbox, TextField } from '../core/ui/fields';
import { Loading } from '../core/ui/loading';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { enginesQueryOptions, useEngines } from './api/get-engines';
import { postEngineReading } from './api/post-engine-reading';
import { writeEngine } from './api/write-engine';
import { enginePowerHp, installedPower } from './engine-power';
import { parseHours, readingAge, readingRefusal } from './engine-readings';
import { confirmDelete, useSubmit } from './fleet-actions';
import type { Engine } from './fleet-types';

type EngineDialog = { mode: 'add' } | { mode: 'edit'; engine: Engine } | { mode: 'replace'; engine: Engine } | { mode: 'reading'; engine: Engine } | null;

interface EngineValues {
  label: string;
  is_propulsion: boolean;
  tracks_hours: boolean;
  is_main: boolean;
  brand: string;
  model: string;
  power_hp: string;
  power_kw: string;
  serial_number: string;
  commissioning_date: string;
  initial_hours: string;
}

function valuesOf(engine: Engine | null, replacing: boolean): EngineValues {
  return {
    label: engine?.label ?? '',
    is_propulsion: engine?.is_propulsion ?? true,
    tracks_hours: engine?.tracks_hours ?? true,
    is_main: replacing ? false : engine?.is_main ?? false,
    brand: engine?.brand ?? '',
    model: engine?.model ?? '',
    power_hp: replacing ? '' : String(engine?.power_hp ?? ''),
    power_kw: replacing ? '' : String(engine?.power_kw ?? ''),
    serial_number: replacing ? '' : engine?.serial_number ?? '',
    commissioning_date: replacing ? '' : engine?.commissioning_date ?? '',
    initial_hours: '',
  };
}

/** The body of an engine write; `initial_hours` only for a new counter. */
export function engineBody(values: EngineValues, mode: 'add' | 'edit' | 'replace'): Record<string, unknown> {
  const text = (v: string) => (v.trim() === '' ? null : v.trim());
  const body: Record<string, unknown> = {
    label: values.label.trim(),
    is_propulsion: values.is_propulsion,
    tracks_hours: values.tracks_hours,
    brand: text(values.brand),
    model: text(values.model),
    power_hp: parseNumber(values.power_hp),
    power_kw: parseNumber(values.power_kw),
    serial_number: text(values.serial_number),
    commissioning_date: text(values.commissioning_date),
  };
  if (mode !== 'replace') body.is_main = values.is_main;
  if (mode !== 'edit' && values.tracks_hours) body.initial_hours = parseHours(values.initial_hours);
  return body;
}

const kEngineTextFields = ['label', 'brand', 'model', 'power_hp', 'power_kw', 'serial_number', 'commissioning_date', 'initial_hours'] as const;
// The service's field names are the form's own.
const kEngineFormFields = fieldTable(Object.fromEntries(kEngineTextFields.map((f) => [f, f])));

function EngineForm({ boatId, dialog, onClose }: { boatId: string; dialog: Exclude<EngineDialog, null | { mode: 'reading' }>; onClose(): void }) {
  const { t } = useTranslation();
  const engine = dialog.mode === 'add' ? null : dialog.engine;
  const [values, setValues] = useState<EngineValues>(() => valuesOf(engine, dialog.mode === 'replace'));
  const { busy, error, setError, fieldErrors, run } = useSubmit(kEngineFormFields);
  const set = <K extends keyof EngineValues>(key: K, value: EngineValues[K]) => setValues((v) => ({ ...v, [key]: value }));
  const field = (key: (typeof kEngineTextFields)[number], extra: Record<string, unknown> = {}) => (
    <TextField label={t(`fleet.engines.f_${key}`)} name={key} value={values[key]} onChange={(e) => set(key, e.target.value)} error={fieldErrors[key]} {...extra} />
  );

  const save = async () => {
    if (!values.label.trim()) return setError(t('fleet.engines.label_required'));
    await run(async () => {
      const body = engineBody(values, dialog.mode);
      await writeEngine(boatId, dialog.mode === 'add' ? { mode: 'add' } : { mode: dialog.mode, engineId: dialog.engine.id }, body);
      onClose();
    });
  };

  const title = dialog.mode === 'add' ? t('fleet.engines.add') : dialog.mode === 'edit' ? t('fleet.engines.edit') : t('fleet.engines.replace_title', { name: dialog.engine.label });
  return (
    <Modal title={title} onClose={onClose} size="medium" footer={<><Button onClick={onClose}>{t('dialog.cancel')}</Button><Button variant="primary" busy={busy} onClick={() => void save()}>{t('fleet.actions.save')}</Button></>}>
      <form className="hv-stack-sm" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        {dialog.mode === 'replace' && <Notice tone="info">{t('fleet.engines.replace_note')}</Notice>}
        {error && <Notice tone="danger">{error}</Notice>}
        {field('label', { required: true })}
        <Checkbox label={t('fleet.engines.f_is_propulsion')} checked={values.is_propulsion} onChange={(e) => set('is_propulsion', e.target.checked)} />
        <Checkbox label={t('fleet.engines.f_tracks_hours')} checked={values.tracks_hours} onChange={(e) => set('tracks_hours', e.target.checked)} />
        {dialog.mode !== 'replace' && <Checkbox label={t('fleet.engines.f_is_main')} checked={values.is_main} onChange={(e) => set('is_main', e.target.checked)} />}
        <div className="hv-form-grid">
          {field('brand')}
          {field('model')}
          {field('power_hp', { inputMode: 'decimal' })}
          {field('power_kw', { inputMode: 'decimal' })}
          {field('serial_number')}
          {field('commissioning_date', { type: 'date' })}
          {dialog.mode !== 'edit' && values.tracks_hours && field('initial_hours', { inputMode: 'decimal' })}
        </div>
        <button type="submit" hidden />
      </form>
    </Modal>
  );
}

function ReadingForm({ boatId, engine, onClose }: { boatId: string; engine: Engine; onClose(): void }) {
  const { t } = useTranslation();
  const [hours, setHours] = useState('');
  const { busy, error, setError, run } = useSubmit();
  const say = (m: Message) => t(m.key, { ...m.values, value: m.values?.value !== undefined ? formatNumber(Number(m.values.value)) : undefined });
  const save = async () => {
    const refusal = readingRefusal(hours, engine.last_reading?.hours);
    if (refusal) return setError(say(refusal));
    const refresh = () => invalidate(enginesQueryOptions(boatId).queryKey);
    await run(async () => {
      await postEngineReading(boatId, engine.id, parseHours(hours));
      onClose();
    }, refresh); // a refusal usually means the counter moved on elsewhere: show its latest reading
  };
  return (
    <Modal title={t('fleet.engines.reading_title', { name: engine.label })} onClose={onClose} footer={<><Button onClick={onClose}>{t('dialog.cancel')}</Button><Button variant="primary" busy={busy} onClick={() => void save()}>{t('fleet.actions.save')}</Button></>}>
      <form className="hv-stack-sm" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        {error && <Notice tone="danger">{error}</Notice>}
        <TextField label={t('fleet.engines.hours')} name="hours" inputMode="decimal" autoFocus value={hours} onChange={(e) => setHours(e.target.value)}
          hint={engine.last_reading ? t('fleet.engines.last_hint', { value: formatNumber(engine.last_reading.hours) }) : undefined} />
        <button type="submit" hidden />
      </form>
    </Modal>
  );
}

function EngineCard({ engine, canEdit, onDialog, onDelete }: { engine: Engine; canEdit: boolean; onDialog(d: EngineDialog): void; onDelete(): void }) {
  const { t } = useTranslation();
  const hp = enginePowerHp(engine);
  const line = [[engine.brand, engine.model].filter(Boolean).join(' '), hp !== null && `${formatNumber(hp)} ch`, engine.serial_number].filter(Boolean).join(' · ');
  const age = engine.last_reading ? readingAge(engine.last_reading.recordedAt, Date.now()) : null;
  return (
    <Card title={<>{engine.label}{engine.is_main && <span title={t('fleet.engines.main')}> ★</span>}</>} data-engine-id={engine.id}>
      {line && <div>{line}</div>}
      {!engine.is_propulsion && <div className="hv-muted">{t('fleet.engines.not_propulsion')}</div>}
      {!engine.tracks_hours && <div className="hv-muted">{t('fleet.engines.no_counter')}</div>}
      {engine.tracks_hours && (
        <div className="hv-engine-reading">
          {engine.last_reading ? (
            <>
              <span className="hv-strong">{formatNumber(engine.last_reading.hours)} h</span> <span className="hv-muted">{age && t(age.key, age.values)}</span>
            </>
          ) : (
            <span className="hv-muted">{t('fleet.engines.no_reading')}</span>
          )}
        </div>
      )}
      {canEdit && (
        <div className="hv-row">
          {engine.tracks_hours && <Button onClick={() => onDialog({ mode: 'reading', engine })}>{t('fleet.engines.reading')}</Button>}
          <Button variant="ghost" onClick={() => onDialog({ mode: 'edit', engine })}>{t('fleet.actions.edit')}</Button>
          <Button variant="ghost" onClick={() => onDialog({ mode: 'replace', engine })}>{t('fleet.engines.replace')}</Button>
          <Button variant="ghost" onClick={onDelete}>{t('fleet.actions.delete')}</Button>
        </div>
      )}
    </Card>
  );
}

export default function EnginesTab({ boatId }: { boatId: string }) {
  const { t } = useTranslation();
  const query = useEngines(boatId);
  const canEdit = useCan('boat:update');
  const [dialog, setDialog] = useState<EngineDialog>(null);
  if (query.isPending) return <Loading />;
  if (query.isError) return <Notice tone="danger">{query.error.message}</Notice>;
  const engines = query.data;
  const power = installedPower(engines);

  const remove = (engine: Engine) =>
    confirmDelete({ title: t('fleet.engines.delete_title', { name: engine.label }), message: t('fleet.engines.delete_advice') }, `/api/engines/${encodeURIComponent(engine.id)}`, enginesQueryOptions(boatId).queryKey);

  return (
    <div className="hv-stack">
      <p className="hv-muted">{t('fleet.engines.intro')}</p>
      {power.count >= 2 && <Notice tone="info">{t('fleet.engines.installed', { count: power.count, hp: formatNumber(power.hp) })}</Notice>}
      {canEdit && (
        <div>
          <Button variant="primary" onClick={() => setDialog({ mode: 'add' })}>{t('fleet.engines.add')}</Button>
        </div>
      )}
      {engines.length === 0 && <Notice tone="info">{t('fleet.engines.empty')}</Notice>}
      <div className="hv-boat-grid">
        {engines.map((engine) => (
          <EngineCard key={engine.id} engine={engine} canEdit={canEdit} onDialog={setDialog} onDelete={() => void remove(engine)} />
        ))}
      </div>
      {dialog?.mode === 'reading' && <ReadingForm boatId={boatId} engine={dialog.engine} onClose={() => setDialog(null)} />}
      {dialog && dialog.mode !== 'reading' && <EngineForm boatId={boatId} dialog={dialog} onClose={() => setDialog(null)} />}
    </div>
  );
}
