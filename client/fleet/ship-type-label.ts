// The ERI inland ship types' labels.
import type { ShipType } from './fleet-types';

export function shipTypeLabel(type: ShipType, language: string): string {
  const own = (type as unknown as Record<string, unknown>)[`name_${language.slice(0, 2)}`];
  if (typeof own === 'string' && own) return own;
  if (type.name_fr) return type.name_fr;
  return String(type.code);
}
