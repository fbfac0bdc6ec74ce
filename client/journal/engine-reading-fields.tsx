// The hour-meter fields of a reading: the main one, then one per other engine of the set.
import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { TextField } from '../core/ui/fields';
import { enginesQueryOptions } from '../fleet';
import { engineFields, type EngineFieldSet } from './engine-fields';

/** The boat's engines as fields for `purpose`; none while the engines are unknown. */
export function useEngineFields(boatId: string, purpose: 'phase' | 'mooring'): EngineFieldSet | null {
  const engines = useQuery({ ...enginesQueryOptions(boatId), staleTime: 5 * 60_000 }).data;
  return engines ? engineFields(engines, purpose) : null;
}

export interface EngineReadingFieldsProps {
  set: EngineFieldSet | null;
  hours: string;
  /** The other engines' texts by engine id. */
  texts: Record<string, string>;
  onHours(value: string): void;
  onText(engineId: string, value: string): void;
}

export function EngineReadingFields({ set, hours, texts, onHours, onText }: EngineReadingFieldsProps) {
  const { t } = useTranslation();
  const label = set?.mainLabel ?? { key: 'journal.capture.engine_hours' };
  return (
    <>
      <TextField name="engineHours" inputMode="decimal" label={t(label.key, label.values)} placeholder={t('journal.capture.not_read')} value={hours} onChange={(e) => onHours(e.target.value)} />
      {(set?.others ?? []).map((engine) => (
        <TextField key={engine.id} name={`engine-${engine.id}`} inputMode="decimal" label={t('journal.capture.counter_of', { name: engine.label })}
          placeholder={t('journal.capture.not_read')} value={texts[engine.id] ?? ''} onChange={(e) => onText(engine.id, e.target.value)} />
      ))}
    </>
  );
}
