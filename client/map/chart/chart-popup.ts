// What the popup of a clicked chart object says, and its content built from text nodes only: the
// names come from chart data, and the page can reach the desktop host's commands, so no text is
// ever read as markup.
import type { Message } from '../../core/i18n/message';

const kLabelledClasses = new Set(['DEPARE', 'FAIRWY', 'DEPCNT', 'BOYSPP', 'PYLONS', 'PILPNT', 'MORFAC', 'OBSTRN', 'COALNE', 'SLCONS', 'lokbsn']);

export interface ChartObjectDetails {
  /** The object's label: a translation, or the raw class of an unknown one. */
  label: Message | string;
  name: string | null;
  depth: Message | null;
}

const present = (value: unknown) => value !== undefined && value !== null && value !== '';

export function chartObjectDetails(properties: Record<string, unknown> | null | undefined): ChartObjectDetails {
  const props = properties ?? {};
  const objectClass = present(props._l) ? String(props._l) : null;
  const label: Message | string =
    objectClass === null ? { key: 'voyage_map.ienc_object' } : kLabelledClasses.has(objectClass) ? { key: `voyage_map.ienc_obj.${objectClass}` } : objectClass;
  let depth: Message | null = null;
  if (present(props.drval1) || present(props.drval2)) {
    const value = `${present(props.drval1) ? String(props.drval1) : '?'}${present(props.drval2) ? `–${String(props.drval2)}` : ''}`;
    depth = { key: 'voyage_map.ienc_depth', values: { value } };
  }
  return { label, name: present(props.name) ? String(props.name) : null, depth };
}

/** The popup's content: the label in bold, the name in the secondary colour, the depth. */
export function chartPopupContent(details: ChartObjectDetails, translate: (message: Message) => string, doc: Document = document): HTMLElement {
  const root = doc.createElement('div');
  root.className = 'hv-map-popup';
  const line = (tag: string, className: string, text: string) => {
    const element = doc.createElement(tag);
    element.className = className;
    element.textContent = text;
    root.append(element);
  };
  line('strong', 'hv-map-popup__title', typeof details.label === 'string' ? details.label : translate(details.label));
  if (details.name !== null) line('div', 'hv-map-popup__secondary', details.name);
  if (details.depth) line('div', 'hv-map-popup__line', translate(details.depth));
  return root;
}
