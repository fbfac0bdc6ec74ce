// The cargo field: free text with suggestions from the goods codes. The search runs 250 ms after
// the last keystroke, from 1 character, while the field has focus. Picking a suggestion gives the
// name and its HS and NST codes (shown as small tags); a keystroke passes the text alone, so that
// the holder of the value drops the codes.
import { useTranslation } from 'react-i18next';
import { Badge } from '../core/ui/badge';
import { type GoodsCode, useGoodsCodes } from './api/get-goods-codes';
import { SuggestionField, useDebounced, useSuggestions } from './suggestion-field';
import { goodsName } from './voyage-form';

export interface CargoPickerProps {
  label: string;
  name: string;
  value: string;
  disabled?: boolean;
  /** The codes held with the name; absent where only the name is kept (no tags). */
  codes?: { hs: string | null; nst: string | null };
  /** The typed text with null, or a picked suggestion's name with the suggestion. */
  onChange(text: string, picked: GoodsCode | null): void;
}

export function CargoPicker({ label, name, value, disabled, codes, onChange }: CargoPickerProps) {
  const { t } = useTranslation();
  const state = useSuggestions();
  const search = useDebounced(value.trim());
  const goods = useGoodsCodes(search, state.open && !disabled);
  const suggestions = goods.data ?? [];

  return (
    <SuggestionField
      state={state}
      label={label}
      name={name}
      value={value}
      disabled={disabled}
      placeholder={t('voyages.form.cargo_placeholder')}
      onText={(text) => onChange(text, null)}
      onPick={(g) => onChange(goodsName(g), g)}
      answered={search.length >= 1 && goods.isSuccess}
      items={suggestions}
      keyOf={(g, index) => `${g.code}-${index}`}
      render={(g) => (
        <>
          <span className="hv-strong">{goodsName(g)}</span>{' '}
          <span className="hv-muted">HS {g.code}{g.nst_code ? ` · NST ${g.nst_code}` : ''}</span>
        </>
      )}
    >
      {codes && (codes.hs || codes.nst) && (
        <span className="hv-code-tags" data-cargo-codes>
          {codes.hs && <Badge tone="info">HS {codes.hs}</Badge>}
          {codes.nst && <Badge tone="info">NST {codes.nst}</Badge>}
        </span>
      )}
    </SuggestionField>
  );
}
