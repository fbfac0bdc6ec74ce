// A port field with suggestions from the port search: free text, the search 250 ms after the
// last keystroke from 2 characters, arrows and Enter to pick, Escape or a click outside to close.
import { useTranslation } from 'react-i18next';
import { type PortSuggestion, usePlaces } from './api/get-places';
import { SuggestionField, useDebounced, useSuggestions } from './suggestion-field';

export interface PortAutocompleteProps {
  label: string;
  name: string;
  value: string;
  disabled?: boolean;
  onChange(text: string, picked: PortSuggestion | null): void;
}

export function PortAutocomplete({ label, name, value, disabled, onChange }: PortAutocompleteProps) {
  const { t } = useTranslation();
  const state = useSuggestions();
  const search = useDebounced(value.trim());
  const places = usePlaces(search, !disabled && state.open);
  const suggestions = places.data ?? [];
  const matched = suggestions.some((s) => s.name.toLowerCase() === value.trim().toLowerCase());

  return (
    <SuggestionField
      state={state}
      label={<>{label} {matched && <span aria-label="ok">✓</span>}</>}
      name={name}
      value={value}
      disabled={disabled}
      placeholder={t('voyages.port.placeholder')}
      onText={(text) => onChange(text, null)}
      onPick={(s) => onChange(s.name, s)}
      answered={search.length >= 2 && places.isSuccess}
      items={suggestions}
      keyOf={(s, index) => `${s.locode ?? ''}-${s.name}-${index}`}
      render={(s) => (
        <>
          <span className="hv-strong">{s.name}</span>{' '}
          <span className="hv-muted">{[s.waterway, s.country, s.locode].filter(Boolean).join(' · ')}</span>
        </>
      )}
      empty={t('voyages.port.none')}
    />
  );
}
