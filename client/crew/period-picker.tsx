// The period choice of the crew hours screens: the presets, or two dates for a precise period.
import { useTranslation } from 'react-i18next';
import { formatDate } from '../core/i18n/format';
import { SelectField, TextField } from '../core/ui/fields';
import { isSingleDay, kPeriodPresets, periodOf, type Period, type PeriodPreset } from './periods';

export interface PeriodChoice {
  preset: PeriodPreset;
  custom: { from: string; to: string };
}

export const kDefaultPeriod: PeriodChoice = { preset: 'this_month', custom: { from: '', to: '' } };

export function choicePeriod(choice: PeriodChoice, now = new Date()): Period | null {
  return periodOf(choice.preset, now, choice.custom);
}

export function periodText(period: Period): string {
  const long = { day: 'numeric', month: 'long', year: 'numeric' } as const;
  return isSingleDay(period) ? formatDate(period.from, { weekday: 'long', ...long }) : `${formatDate(period.from, long)} – ${formatDate(period.to, long)}`;
}

export function PeriodPicker({ choice, onChange }: { choice: PeriodChoice; onChange(choice: PeriodChoice): void }) {
  const { t } = useTranslation();
  const period = choicePeriod(choice);
  return (
    <div className="hv-row hv-crew-period">
      <SelectField
        label={t('crew.period.label')}
        name="period"
        value={choice.preset}
        onChange={(event) => onChange({ ...choice, preset: event.target.value as PeriodPreset })}
        options={kPeriodPresets.map((p) => ({ value: p, label: t(`crew.period.${p}`) }))}
      />
      {choice.preset === 'custom' && (
        <>
          <TextField label={t('crew.period.from')} type="date" value={choice.custom.from} onChange={(event) => onChange({ ...choice, custom: { ...choice.custom, from: event.target.value } })} />
          <TextField label={t('crew.period.to')} type="date" value={choice.custom.to} onChange={(event) => onChange({ ...choice, custom: { ...choice.custom, to: event.target.value } })} />
        </>
      )}
      {period && <span className="hv-muted" data-testid="period-text">{periodText(period)}</span>}
    </div>
  );
}
