// The start and end readings dialog: tank level (or litres consumed at the end), the main
// hour-meter, one hour-meter per other propulsion engine and an optional catch-up instant.
// The checks run in a fixed order and the first refusal is shown on its field; a refusal of the
// service goes on the fields it names, the rest under the form.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formErrors } from '../core/api/field-errors';
import { formatNumber } from '../core/i18n/format';
import type { Message } from '../core/i18n/message';
import { confirm } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { Checkbox, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { arrivalLevel, engineField, type FieldMessage, highConsumption, localDateTime, parseReading, type ReadingsInput, type ReadingsPrefill, readingsFieldMap, readingsRefusal, readingsResult, type ReadingsResult } from './voyage-readings';
import type { VoyageEngine } from './voyage-types';

export interface StartEndSetup extends ReadingsPrefill {
  mode: 'start' | 'end';
  /** End mode: the voyage's start values (the start hours are the minimum accepted). */
  startFuel: number | null;
  startHours: number | null;
  /** The boat's propulsion engines. */
  engines: VoyageEngine[];
  /** Start mode: the earlier voyage whose end the values are prefilled from (told on the voyage screen). */
  prefilledFrom?: string | null;
}

export interface VoyageStartEndDialogProps {
  setup: StartEndSetup;
  onConfirm(result: ReadingsResult): Promise<void>;
  onClose(): void;
}

const asText = (value: number | null) => (value === null ? '' : String(value).replace('.', ','));

export function VoyageStartEndDialog({ setup, onConfirm, onClose }: VoyageStartEndDialogProps) {
  const { t } = useTranslation();
  const { mode, engines } = setup;
  const main = engines.find((e) => e.is_main) ?? null;
  const others = engines.filter((e) => e !== main);
  const [input, setInput] = useState<ReadingsInput>(() => ({
    mode,
    fuelMode: 'gauge',
    fuelText: asText(setup.fuel),
    consumedText: '',
    hoursText: asText(setup.hours),
    engineTexts: Object.fromEntries(others.map((e) => [e.id, asText(setup.engineHours[e.id] ?? null)])),
    catchUp: false,
    catchUpText: localDateTime(Date.now() - 3_600_000),
  }));
  const [fieldErrors, setFieldErrors] = useState<Record<string, string>>({});
  const [summary, setSummary] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<ReadingsInput>) => setInput((current) => ({ ...current, ...patch }));
  const context = () => ({ startFuel: setup.startFuel, startHours: mode === 'end' ? setup.startHours : null, engines: others, main, now: Date.now() });
  const refuse = (refusal: FieldMessage) => {
    setFieldErrors({ [refusal.field]: t(refusal.key, formatValues(refusal.values)) });
    setSummary(null);
  };
  const wireFields = readingsFieldMap(input, { others, main }, (wire) =>
    wire.startsWith('engineReadings') ? t('voyages.readings.engines_label') : wire === 'actualAt' ? t(`voyages.readings.actual_at_${mode}`) : null);

  const finish = async (result: ReadingsResult) => {
    setBusy(true);
    try {
      await onConfirm(result);
    } catch (err) {
      const placed = formErrors(err, wireFields);
      setFieldErrors(placed.fields);
      setSummary(placed.summary);
    } finally {
      setBusy(false);
    }
  };

  const submit = async (skipReadings: boolean) => {
    if (busy) return;
    const ctx = context();
    if (!skipReadings) {
      const refusal = readingsRefusal(input, ctx);
      if (refusal) return refuse(refusal);
      const high = highConsumption(input, ctx);
      if (high) {
        const message = [
          t('voyages.readings.high_lph', { lph: formatNumber(high.lph, { maximumFractionDigits: 0 }) }),
          t('voyages.readings.high_detail', { used: formatNumber(high.used, { maximumFractionDigits: 0 }), hours: formatNumber(high.hours, { minimumFractionDigits: 1, maximumFractionDigits: 1 }) }),
          t('voyages.readings.high_check', { arrival: formatNumber(high.arrival), start: formatNumber(high.start) }),
          t('voyages.readings.high_continue'),
        ].join('\n\n');
        const go = await confirm({ title: t('voyages.readings.high_title'), message, confirmLabel: t('voyages.readings.yes'), cancelLabel: t('voyages.readings.no') });
        if (!go) return;
      }
    }
    const answer = readingsResult(input, ctx, skipReadings);
    if ('error' in answer) return refuse(answer.error);
    setFieldErrors({});
    setSummary(null);
    await finish(answer.result);
  };

  const consumed = mode === 'end' && input.fuelMode === 'consumed';
  const level = consumed ? arrivalLevel(input, context()) : null;
  const minHours = mode === 'end' ? setup.startHours : null;
  const hoursLabel = others.length > 0 && main ? t('voyages.readings.counter_of', { name: main.label }) : t('voyages.readings.hours');
  const onHoursKey = (event: React.KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      void submit(false);
    }
  };
  const footer = (
    <>
      <Button variant="ghost" onClick={onClose}>{t('voyages.readings.cancel')}</Button>
      <Button onClick={() => void submit(true)} disabled={busy}>{t(`voyages.readings.skip_${mode}`)}</Button>
      <Button variant="primary" busy={busy} onClick={() => void submit(false)}>{t(`voyages.readings.confirm_${mode}`)}</Button>
    </>
  );

  return (
    <Modal title={t(`voyages.readings.title_${mode}`)} onClose={onClose} footer={footer} size="medium">
      <div className="hv-stack-sm" data-readings-mode={mode}>
        {setup.prefilledFrom && <p className="hv-muted" data-prefilled-from>{t('voyages.readings.prefilled_from', { reference: setup.prefilledFrom })}</p>}
        <p>
          {mode === 'start'
            ? t('voyages.readings.message_start')
            : setup.startFuel !== null
              ? t('voyages.readings.message_end_known', { liters: formatNumber(setup.startFuel) })
              : t('voyages.readings.message_end_unknown')}
        </p>
        {mode === 'end' && setup.startFuel !== null && (
          <div className="hv-row" role="group">
            <Button variant={consumed ? 'ghost' : 'primary'} onClick={() => set({ fuelMode: 'gauge' })}>{t('voyages.readings.gauge')}</Button>
            <Button variant={consumed ? 'primary' : 'ghost'} onClick={() => set({ fuelMode: 'consumed' })}>{t('voyages.readings.consumed')}</Button>
          </div>
        )}
        {consumed ? (
          <>
            <TextField name="consumed" inputMode="decimal" label={t('voyages.readings.consumed_label')} value={input.consumedText} onChange={(e) => set({ consumedText: e.target.value })} error={fieldErrors.consumed} />
            {level !== null && (
              <p className="hv-muted" data-arrival-level>
                {t('voyages.readings.arrival_level', { level: formatNumber(level, { maximumFractionDigits: 0 }), start: formatNumber(setup.startFuel), used: formatNumber(parseReading(input.consumedText)) })}
              </p>
            )}
          </>
        ) : (
          <TextField name="fuel" inputMode="decimal" label={t('voyages.readings.fuel')} value={input.fuelText} onChange={(e) => set({ fuelText: e.target.value })} error={fieldErrors.fuel} />
        )}
        <TextField
          name="hours"
          inputMode="decimal"
          label={hoursLabel}
          value={input.hoursText}
          onChange={(e) => set({ hoursText: e.target.value })}
          onKeyDown={onHoursKey}
          placeholder={minHours !== null ? t('voyages.readings.hours_placeholder', { value: formatNumber(minHours + 8, { maximumFractionDigits: 1 }), min: formatNumber(minHours) }) : undefined}
          hint={minHours !== null ? t('voyages.readings.hours_hint', { min: formatNumber(minHours) }) : undefined}
          error={fieldErrors.hours}
        />
        {others.map((engine) => (
          <TextField
            key={engine.id}
            name={`engine-${engine.id}`}
            inputMode="decimal"
            label={t('voyages.readings.counter_of', { name: engine.label })}
            value={input.engineTexts[engine.id] ?? ''}
            onChange={(e) => set({ engineTexts: { ...input.engineTexts, [engine.id]: e.target.value } })}
            onKeyDown={onHoursKey}
            error={fieldErrors[engineField(engine.id)]}
          />
        ))}
        <Checkbox label={t('voyages.readings.catch_up')} checked={input.catchUp} onChange={(e) => set({ catchUp: e.target.checked })} />
        {input.catchUp && (
          <TextField
            name="actual_at"
            type="datetime-local"
            label={t(`voyages.readings.actual_at_${mode}`)}
            value={input.catchUpText}
            max={localDateTime(Date.now())}
            onChange={(e) => set({ catchUpText: e.target.value })}
            error={fieldErrors.actual_at}
          />
        )}
        <p className="hv-muted">{t(engines.length > 1 ? 'voyages.readings.help_many' : 'voyages.readings.help_single')}</p>
        {summary && <Notice tone="danger">{summary}</Notice>}
      </div>
    </Modal>
  );
}

/** Numbers of a message in the interface's format. */
export function formatValues(values: Message['values']): Record<string, string> | undefined {
  if (!values) return undefined;
  return Object.fromEntries(Object.entries(values).map(([k, v]) => [k, typeof v === 'number' ? formatNumber(v) : v]));
}
