// The dangerous-goods field: a search of the ADN list by UN number or name (250 ms after the last
// keystroke, from 1 character, at most 15 entries). Picking an entry gives its UN number, name and
// blue cones; with a UN number set the field shows it and offers the cones to hoist (0 to 3).
import { useTranslation } from 'react-i18next';
import { Badge } from '../core/ui/badge';
import { SelectField } from '../core/ui/fields';
import { type AdnEntry, useAdnEntries } from './api/get-adn-entries';
import { SuggestionField, useDebounced, useSuggestions } from './suggestion-field';

export interface AdnCodePickerProps {
  value: string;
  unNumber: string | null;
  cones: number | null;
  disabled?: boolean;
  /** The typed text with null, or a picked entry's name with the entry. */
  onChange(text: string, picked: AdnEntry | null): void;
  onCones(cones: number): void;
}

const kCones = [0, 1, 2, 3] as const;

function AdnLine({ entry }: { entry: AdnEntry }) {
  const { t } = useTranslation();
  const cones = entry.hazard_cones ?? 0;
  const parts = [
    entry.hazard_class ? t('voyages.form.adn.class', { cls: entry.hazard_class }) : null,
    entry.packing_group,
    cones > 0 ? t('voyages.form.adn.cones_count', { count: cones }) : entry.notes,
  ].filter(Boolean);
  return (
    <>
      <span className="hv-strong">{entry.proper_shipping_name_fr}</span>{' '}
      <span className="hv-muted">{parts.join(' · ')}</span>{' '}
      <Badge>UN {entry.un_number}</Badge>
    </>
  );
}

export function AdnCodePicker({ value, unNumber, cones, disabled, onChange, onCones }: AdnCodePickerProps) {
  const { t } = useTranslation();
  const state = useSuggestions();
  const search = useDebounced(value.trim());
  const entries = useAdnEntries(search, state.open && !disabled);
  const suggestions = entries.data ?? [];

  return (
    <div className="hv-stack-sm" data-adn-field>
      <SuggestionField
        state={state}
        label={t('voyages.form.adn.label')}
        name="adnSearch"
        value={value}
        disabled={disabled}
        placeholder={t('voyages.form.adn.placeholder')}
        onText={(text) => onChange(text, null)}
        onPick={(entry) => onChange(entry.proper_shipping_name_fr, entry)}
        answered={search.length >= 1 && entries.isSuccess}
        items={suggestions}
        keyOf={(entry, index) => `${entry.code}-${index}`}
        render={(entry) => <AdnLine entry={entry} />}
      >
        {unNumber && <span className="hv-code-tags" data-adn-un><Badge tone="warning">UN {unNumber}</Badge></span>}
      </SuggestionField>
      {unNumber && (
        <SelectField
          name="cargoHazardCones"
          label={t('voyages.form.adn.cones')}
          value={String(cones ?? 0)}
          disabled={disabled}
          onChange={(e) => onCones(Number(e.target.value))}
          options={kCones.map((n) => ({ value: String(n), label: t('voyages.form.adn.cones_count', { count: n }) }))}
        />
      )}
    </div>
  );
}
