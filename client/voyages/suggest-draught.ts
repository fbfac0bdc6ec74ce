// The draught suggested for a tonnage, from the boat's capacity table.
import type { CapacityColumn, CapacityRow } from '../fleet';

export function capacityColumn(cargoType: string | null | undefined): CapacityColumn {
  // Words are matched from their start, so that "sable" is not taken for "blé" nor "maison" for "maïs".
  const words = (cargoType ?? '').toLowerCase().split(/[^\p{L}]+/u).filter(Boolean);
  const has = (stems: string[]) => stems.some((stem) => words.some((word) => word.startsWith(stem)));
  if (has(['farine'])) return 'farine_t';
  if (has(['ferraille', 'métal', 'metal', 'déchet', 'dechet'])) return 'ferrailles_t';
  if (has(['céréale', 'cereale', 'blé', 'ble', 'orge', 'malt', 'maïs', 'mais', 'colza'])) return 'cereales_t';
  return 'vrac_t';
}

/** The draught for the tonnage from the table (metres, 2 decimals), or null. */
export function suggestDraught(table: readonly CapacityRow[] | null | undefined, cargoType: string | null | undefined, tonnage: number | null): number | null {
  if (!table || tonnage === null || !(tonnage > 0)) return null;
  const column = capacityColumn(cargoType);
  const rows = table
    .map((r) => ({ t: r[column], d: r.tirant_eau_m }))
    .filter((r): r is { t: number; d: number } => typeof r.t === 'number' && typeof r.d === 'number' && r.t > 0)
    .sort((a, b) => a.d - b.d);
  if (rows.length === 0) return null;
  if (tonnage <= rows[0].t) return rows[0].d;
  const last = rows[rows.length - 1];
  if (tonnage >= last.t) return last.d;
  for (let i = 1; i < rows.length; i++) {
    const a = rows[i - 1];
    const b = rows[i];
    const low = Math.min(a.t, b.t);
    const high = Math.max(a.t, b.t);
    if (tonnage >= low && tonnage <= high && high > low) {
      const d = a.d + ((tonnage - a.t) * (b.d - a.d)) / (b.t - a.t);
      return Math.round(d * 100) / 100;
    }
  }
  return null;
}
