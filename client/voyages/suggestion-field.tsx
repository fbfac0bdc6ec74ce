// What the search fields of the voyage form share: the debounced search text, the open list with
// its active row (Arrow Down opens, Arrow Up/Down move, Enter picks, Escape or leaving the field,
// by a click outside or the keyboard, closes) and the input with its list. Each field keeps its
// own query and its own rows.
import { useEffect, useId, useState, type KeyboardEvent, type ReactNode } from 'react';

export const kSearchDelayMs = 250;

/** The text, once it has not changed for `ms`. */
export function useDebounced(text: string, ms: number = kSearchDelayMs): string {
  const [value, setValue] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setValue(text), ms);
    return () => clearTimeout(timer);
  }, [text, ms]);
  return value;
}

export interface SuggestionState {
  open: boolean;
  setOpen(open: boolean): void;
  active: number;
  setActive(update: (index: number) => number): void;
}

/**
 * Whether the list is open and which row is active. The list opens only from the focused field
 * and closes when the field loses focus, so a field's search, which runs while its list is open,
 * runs only while the field has focus.
 */
export function useSuggestions(): SuggestionState {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  return { open, setOpen, active, setActive };
}

export interface SuggestionFieldProps<T> {
  state: SuggestionState;
  label: ReactNode;
  name: string;
  value: string;
  placeholder?: string;
  disabled?: boolean;
  /** Every keystroke's text. */
  onText(text: string): void;
  onPick(item: T): void;
  /** A search has answered for the current text: the list may be shown. */
  answered: boolean;
  items: readonly T[];
  keyOf(item: T, index: number): string;
  render(item: T): ReactNode;
  /** Shown instead of the rows when there are none; no list at all when absent. */
  empty?: ReactNode;
  /** Shown after the input, such as the tags of a picked code. */
  children?: ReactNode;
}

/** A free-text input with its suggestion list. */
export function SuggestionField<T>(props: SuggestionFieldProps<T>) {
  const { state, label, name, value, placeholder, disabled, onText, onPick, answered, items, keyOf, render, empty, children } = props;
  const id = useId();
  const { open, setOpen, active, setActive } = state;
  const shown = open && answered && !disabled && (items.length > 0 || !!empty);

  const pick = (item: T) => {
    onPick(item);
    setOpen(false);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setOpen(true);
      setActive((i) => Math.min(i + 1, items.length - 1));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setActive((i) => Math.max(i - 1, 0));
    } else if (event.key === 'Enter' && open && items[active]) {
      event.preventDefault();
      event.stopPropagation();
      pick(items[active]);
    } else if (event.key === 'Escape' && open) {
      event.stopPropagation();
      setOpen(false);
    }
  };

  return (
    <div className="hv-field hv-suggest-field">
      <label className="hv-field__label" htmlFor={id}>{label}</label>
      <input
        id={id}
        name={name}
        className="hv-input"
        autoComplete="off"
        value={value}
        disabled={disabled}
        placeholder={placeholder}
        onChange={(e) => {
          onText(e.target.value);
          setOpen(true);
          setActive(() => -1);
        }}
        onBlur={() => setOpen(false)}
        onKeyDown={onKeyDown}
      />
      {children}
      {shown && (
        // A press in the list keeps the focus in the field, so that it does not close before the pick.
        <ul className="hv-suggestions" role="listbox" onMouseDown={(e) => e.preventDefault()}>
          {items.length === 0 ? (
            <li className="hv-muted">{empty}</li>
          ) : items.map((item, index) => (
            <li key={keyOf(item, index)} role="option" aria-selected={index === active} onMouseDown={() => pick(item)}>
              {render(item)}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
