// The boat form (creation and edit): identity, dimensions, heights, engine, the capacity table,
// the EuRIS position fallback, a PDF data sheet to prefill it, and, when editing, the register
// look-up whose values ride along with the next save.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { ApiError } from '../core/api/api-error';
import { uploadFile } from '../core/api/files';
import i18n from '../core/i18n/i18n';
import { useCan } from '../core/session/session';
import { fieldTable, formErrors } from '../core/api/field-errors';
import { toast } from '../core/ui/toast';
import { Button } from '../core/ui/button';
import { Checkbox, SelectField, TextAreaField, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { createBoat } from './api/create-boat';
import { useShipTypes } from './api/get-ship-types';
import { patchBoat } from './api/patch-boat';
import { applyPdfExtract, boatFormField, type BoatFormValues, boatPayload, type CapacityRowForm, type FormErrors, formValuesOf, type PdfExtract, validateBoatForm } from './boat-form-values';
import { kCapacityColumns } from './capacity-at';
import { EnrichmentDialog } from './enrichment-dialog';
import { kEurisContactEmail } from './fleet-settings';
import { kBoatStatuses, kBoatTypes, kFuelTypes, type Boat } from './fleet-types';
import { shipTypeLabel } from './ship-type-label';

export interface BoatFormProps {
  boat: Boat | null;
  initialType?: string;
  startWithPdf?: boolean;
  onClose(): void;
  onSaved(boat: Boat): void;
}

interface Analysis {
  ai_analysis_id: string;
  source_document_url: string | null;
  extracted: PdfExtract;
}

const kEmptyRow: CapacityRowForm = { tirant_eau_m: '', vrac_t: '', cereales_t: '', farine_t: '', ferrailles_t: '' };

function PdfSummary({ analysis }: { analysis: Analysis }) {
  const { t } = useTranslation();
  const rows = analysis.extracted.cargo_capacity_table ?? [];
  return (
    <Notice tone="info" title={t('fleet.form.pdf_extracted')}>
      <div>{[analysis.extracted.name, analysis.extracted.eni && `ENI ${analysis.extracted.eni}`].filter(Boolean).join(' · ')}</div>
      <div>{t('fleet.form.pdf_rows', { count: rows.length })}</div>
      <div className="hv-muted">
        {rows.map((r) => `${r.tirant_eau_m}m → ${r.vrac_t ?? r.cereales_t ?? '?'}t`).join(' · ')}
      </div>
    </Notice>
  );
}

function CapacityEditor({ rows, onChange }: { rows: CapacityRowForm[]; onChange(rows: CapacityRowForm[]): void }) {
  const { t } = useTranslation();
  const columns = ['tirant_eau_m', ...kCapacityColumns] as const;
  const set = (index: number, column: keyof CapacityRowForm, value: string) =>
    onChange(rows.map((row, i) => (i === index ? { ...row, [column]: value } : row)));
  return (
    <fieldset className="hv-fieldset">
      <legend>{t('fleet.capacity.title')}</legend>
      <table className="hv-table hv-capacity-table">
        <thead>
          <tr>
            {columns.map((c) => <th key={c}>{t(`fleet.capacity.${c}`)}</th>)}
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={index}>
              {columns.map((c) => (
                <td key={c}>
                  <input className="hv-input" inputMode="decimal" aria-label={t(`fleet.capacity.${c}`)} value={row[c]} onChange={(e) => set(index, c, e.target.value)} />
                </td>
              ))}
              <td>
                <Button variant="ghost" onClick={() => onChange(rows.filter((_, i) => i !== index))}>{t('fleet.actions.remove')}</Button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <Button variant="ghost" onClick={() => onChange([...rows, { ...kEmptyRow }])}>{t('fleet.capacity.add_row')}</Button>
    </fieldset>
  );
}

export function BoatForm({ boat, initialType = 'automoteur', startWithPdf = false, onClose, onSaved }: BoatFormProps) {
  const { t } = useTranslation();
  const editing = boat !== null;
  const canUpdate = useCan('boat:update');
  const shipTypes = useShipTypes();
  const [values, setValues] = useState<BoatFormValues>(() => formValuesOf(boat, initialType));
  const [errors, setErrors] = useState<FormErrors>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [analysing, setAnalysing] = useState(false);
  const [analysis, setAnalysis] = useState<Analysis | null>(null);
  const [enriching, setEnriching] = useState(false);
  const [carried, setCarried] = useState<Record<string, unknown>>({});
  const fileInput = useRef<HTMLInputElement>(null);
  const barge = values.boat_type === 'barge';
  // "Depuis un PDF" goes straight to the file choice (still within the user's click).
  useEffect(() => {
    if (startWithPdf) fileInput.current?.click();
  }, [startWithPdf]);

  const set = (field: string, value: string | boolean) => setValues((v) => ({ ...v, [field]: value }));
  const shown = (field: string) => (errors[field] ? (i18n.exists(errors[field]) ? t(errors[field]) : errors[field]) : undefined);
  const text = (field: string, label: ReactNode, extra: Record<string, unknown> = {}) => (
    <TextField
      label={label}
      name={field}
      value={String(values[field] ?? '')}
      onChange={(e) => set(field, e.target.value)}
      error={shown(field)}
      {...extra}
    />
  );
  const numeric = (field: string, label: ReactNode) => text(field, label, { inputMode: 'decimal' });

  const analyse = async (file: File) => {
    setAnalysing(true);
    setFailure(null);
    try {
      const form = new FormData();
      form.append('file', file);
      const answer = (await uploadFile('/api/boats/analyze', form)) as Analysis;
      setAnalysis(answer);
      setValues((v) => applyPdfExtract(v, answer.extracted ?? {}));
    } catch (err) {
      setFailure(err instanceof ApiError && err.code !== 'UPLOAD_FAILED' ? err.message : t('fleet.form.pdf_failed'));
    } finally {
      setAnalysing(false);
    }
  };

  const submit = async () => {
    const found = validateBoatForm(values);
    setErrors(found);
    setFailure(null);
    if (Object.keys(found).length) return;
    const body = { ...boatPayload(values, { editing, analysis }), ...carried };
    setSaving(true);
    try {
      const saved = editing ? await patchBoat(boat.id, body) : await createBoat(body);
      toast(t('fleet.done.saved', { name: saved.name }), 'success');
      onSaved(saved);
    } catch (err) {
      // Each refusal on its field, under the form's own label otherwise.
      const placed = formErrors(err, fieldTable({}, (wire) => boatFormField(wire, values), (wire) => {
        const key = `fleet.field.${wire.split('.')[0]}`;
        return i18n.exists(key) ? t(key) : null;
      }));
      setErrors(placed.fields);
      setFailure(placed.summary);
    } finally {
      setSaving(false);
    }
  };

  const applyEnrichment = (found: Record<string, unknown>) => {
    const ride: Record<string, unknown> = {};
    setValues((v) => {
      const next = { ...v };
      for (const [field, value] of Object.entries(found)) {
        if (['call_sign', 'licensee_name', 'licensee_attribution_date'].includes(field)) ride[field] = value;
        next[field] = String(value ?? '');
      }
      return next;
    });
    setCarried((c) => ({ ...c, ...ride }));
  };

  const option = (prefix: string) => (value: string) => ({ value, label: t(`${prefix}.${value}`) });
  const typeOptions = [{ value: '', label: t('fleet.form.eri_auto') }, ...(shipTypes.data ?? []).map((s) => ({ value: String(s.code), label: shipTypeLabel(s, i18n.language) }))];

  return (
    <Modal
      title={editing ? t('fleet.form.edit_title', { name: boat.name }) : barge ? t('fleet.add.barge') : t('fleet.add.boat')}
      onClose={enriching ? () => undefined : onClose}
      size="large"
      footer={
        <>
          <Button onClick={onClose}>{t('dialog.cancel')}</Button>
          <Button variant="primary" busy={saving} onClick={() => void submit()}>{t('fleet.actions.save')}</Button>
        </>
      }
    >
      <form className="hv-stack hv-boat-form" onSubmit={(e) => { e.preventDefault(); void submit(); }}>
        {analysing && <div className="hv-busy-overlay" role="status"><span className="hv-spinner" /> {t('fleet.form.pdf_busy')}</div>}
        {failure && <Notice tone="danger">{failure}</Notice>}
        <div className="hv-row">
          <input ref={fileInput} type="file" accept="application/pdf" hidden onChange={(e) => e.target.files?.[0] && void analyse(e.target.files[0])} />
          <Button variant={startWithPdf ? 'primary' : 'secondary'} onClick={() => fileInput.current?.click()}>{t('fleet.form.pdf_button')}</Button>
          {editing && canUpdate && <Button onClick={() => setEnriching(true)}>{t('fleet.enrich.button')}</Button>}
        </div>
        {analysis && <PdfSummary analysis={analysis} />}
        <div className="hv-form-grid">
          {text('name', t('fleet.field.name'), { required: true })}
          <SelectField label={t('fleet.field.boat_type')} name="boat_type" error={shown('boat_type')} value={String(values.boat_type)} onChange={(e) => set('boat_type', e.target.value)} options={kBoatTypes.map(option('fleet.type'))} />
          {editing && <SelectField label={t('fleet.field.status')} name="status" error={shown('status')} value={String(values.status)} onChange={(e) => set('status', e.target.value)} options={kBoatStatuses.map(option('fleet.status'))} />}
          {text('eni', t('fleet.field.eni'), { inputMode: 'numeric', maxLength: 8 })}
          {!barge && text('mmsi', t('fleet.field.mmsi'), { inputMode: 'numeric', maxLength: 9 })}
          {text('national_registration', t('fleet.field.national_registration'))}
          {text('call_sign', t('fleet.field.call_sign'))}
          {text('imo_number', t('fleet.field.imo_number'))}
          {numeric('construction_year', t('fleet.field.construction_year'))}
          {numeric('length_overall', t('fleet.field.length_overall'))}
          {numeric('beam_overall', t('fleet.field.beam_overall'))}
          {numeric('draft_max', t('fleet.field.draft_max'))}
          {numeric('deadweight_tonnage', t('fleet.field.deadweight_tonnage'))}
          {numeric('height_above_keel_cm', t('fleet.field.height_above_keel_cm'))}
          {values.wheelhouse_retractable === true && numeric('height_above_keel_raised_cm', t('fleet.field.height_above_keel_raised_cm'))}
          {text('home_port', t('fleet.field.home_port'))}
          {text('flag_country_code', t('fleet.field.flag_country_code'), { maxLength: 2 })}
          <SelectField label={t('fleet.field.inland_vessel_type')} name="inland_vessel_type" value={String(values.inland_vessel_type ?? '')} onChange={(e) => set('inland_vessel_type', e.target.value)} options={typeOptions} error={errors.inland_vessel_type} />
          {text('licensee_name', t('fleet.field.licensee_name'))}
          {text('licensee_attribution_date', t('fleet.field.licensee_attribution_date'), { type: 'date' })}
        </div>
        <Checkbox label={t('fleet.field.wheelhouse_retractable')} checked={values.wheelhouse_retractable === true} onChange={(e) => set('wheelhouse_retractable', e.target.checked)} />
        {!barge && (
          <>
            <Checkbox label={t('fleet.field.euris_position_fallback')} checked={values.euris_position_fallback === true} onChange={(e) => set('euris_position_fallback', e.target.checked)} />
            {errors.euris_position_fallback && <Notice tone="danger">{t(errors.euris_position_fallback)}</Notice>}
            {values.euris_position_fallback === true && <Notice tone="info">{t('fleet.form.euris_help', { email: kEurisContactEmail })}</Notice>}
            <div className="hv-form-grid">
              {text('engine_brand', t('fleet.field.engine_brand'))}
              {text('engine_model', t('fleet.field.engine_model'))}
              {numeric('engine_power', t('fleet.field.engine_power'))}
              <SelectField label={t('fleet.field.power_unit')} name="power_unit" value={String(values.power_unit)} onChange={(e) => set('power_unit', e.target.value)} options={[{ value: 'cv', label: t('fleet.units.hp') }, { value: 'kW', label: 'kW' }]} />
              <SelectField label={t('fleet.field.fuel_type')} name="fuel_type" error={shown('fuel_type')} value={String(values.fuel_type ?? '')} onChange={(e) => set('fuel_type', e.target.value)} options={[{ value: '', label: '—' }, ...kFuelTypes.map(option('fleet.fuel'))]} />
            </div>
          </>
        )}
        <CapacityEditor rows={values.capacity ?? []} onChange={(rows) => setValues((v) => ({ ...v, capacity: rows }))} />
        <TextAreaField label={t('fleet.field.description')} name="description" error={shown('description')} value={String(values.description ?? '')} onChange={(e) => set('description', e.target.value)} />
        <button type="submit" hidden />
      </form>
      {enriching && boat && (
        <EnrichmentDialog boat={{ ...(boat as unknown as Record<string, unknown>), id: boat.id, mmsi: String(values.mmsi || '') || null, eni: String(values.eni || '') || null }} onClose={() => setEnriching(false)} onApply={applyEnrichment} />
      )}
    </Modal>
  );
}
