// A port field with suggestions from the port search: free text, the search 250 ms after the
// last keystroke from 2 characters, arrows and Enter to pick, Escape or a click outside to close.
import { useEffect, useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { usePlaces, type PortSuggestion } from './voyages-api';

export interface PortAutocompleteProps {
  label: string;
  name: string;
  value: string;
  disabled?: boolean;
  onChange(text: string, picked: PortSuggestion | null): void;
}

function useDebounced(text: string, ms: number): string {
  const [value, setValue] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setValue(text), ms);
    return () => clearTimeout(timer);
  }, [text, ms]);
  return value;
}

export function PortAutocomplete({ label, name, value, disabled, onChange }: PortAutocompleteProps) {
  const { t } = useTranslation();
  const id = useId();
  const box = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const search = useDebounced(value.trim(), 250);
  const places = usePlaces(search, !disabled && open);
  const suggestions = places.data ?? [];
  const matched = suggestions.some((s) => s.name.toLowerCase() === value.trim().toLowerCase());

  useEffect(() => {
    const onDown = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, []);

  const pick = (suggestion: PortSuggestion) => {
    onChange(suggestion.name, suggestion);
    setOpen(false);
  };
  const onKey = (event: React.KeyboardEvent) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setOpen(true);
      setActive((i) => Math.min(i + 1, suggestions.length - 1));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setActive((i) => Math.max(i - 1, 0));
    } else if (event.key === 'Enter' && open && suggestions[active]) {
      event.preventDefault();
      event.stopPropagation();
      pick(suggestions[active]);
    } else if (event.key === 'Escape' && open) {
      event.stopPropagation();
      setOpen(false);
    }
  };

  return (
    <div className="hv-field hv-port-field" ref={box}>
      <label className="hv-field__label" htmlFor={id}>{label} {matched && <span aria-label="ok">✓</span>}</label>
      <input
        id={id}
        name={name}
        className="hv-input"
        autoComplete="off"
        value={value}
        disabled={disabled}
        placeholder={t('voyages.port.placeholder')}
        onChange={(e) => {
          onChange(e.target.value, null);
          setOpen(true);
          setActive(-1);
        }}
        onKeyDown={onKey}
      />
      {open && search.length >= 2 && places.isSuccess && (
        <ul className="hv-port-suggestions" role="listbox">
          {suggestions.length === 0 ? (
            <li className="hv-muted">{t('voyages.port.none')}</li>
          ) : suggestions.map((s, index) => (
            <li key={`${s.locode ?? ''}-${s.name}-${index}`} role="option" aria-selected={index === active} onMouseDown={(e) => { e.preventDefault(); pick(s); }}>
              <span className="hv-strong">{s.name}</span>{' '}
              <span className="hv-muted">{[s.waterway, s.country, s.locode].filter(Boolean).join(' · ')}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
