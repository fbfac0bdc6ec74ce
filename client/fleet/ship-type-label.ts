// The ERI inland ship types' labels: the reference's name in the interface language, else the
// client's own translation of the code (the reference names no Italian or Spanish), else French.
import i18n from '../core/i18n/i18n';
import type { ShipType } from './fleet-types';

export function shipTypeLabel(type: ShipType, language: string): string {
  const own = (type as unknown as Record<string, unknown>)[`name_${language.slice(0, 2)}`];
  if (typeof own === 'string' && own) return own;
  const key = `fleet.ship_types.${type.code}`;
  if (i18n.exists(key, { lng: language })) return i18n.t(key, { lng: language });
  if (type.name_fr) return type.name_fr;
  return String(type.code);
}
