// The capacity table: tonnage by draught, per kind of cargo.
import { isKnownNumber } from '../core/format/numbers';
import type { CapacityRow } from './fleet-types';

export const kCapacityColumns = ['vrac_t', 'cereales_t', 'farine_t', 'ferrailles_t'] as const;
export type CapacityColumn = (typeof kCapacityColumns)[number];

/**
 * The tonnage of a column at a draught, by straight lines between the table's rows; null outside
 * the table's draughts or without two known values around it.
 */
export function capacityAt(table: readonly CapacityRow[] | null | undefined, draught: number, column: CapacityColumn): number | null {
  const points = (table ?? [])
    .filter((r): r is CapacityRow & { tirant_eau_m: number } => isKnownNumber(r.tirant_eau_m) && isKnownNumber(r[column]))
    .map((r) => [r.tirant_eau_m, r[column] as number] as const)
    .sort((a, b) => a[0] - b[0]);
  if (points.length === 0 || !Number.isFinite(draught)) return null;
  for (let i = 0; i < points.length; i += 1) {
    const [d, t] = points[i];
    if (draught === d) return t;
    if (draught < d) {
      if (i === 0) return null;
      const [d0, t0] = points[i - 1];
      return t0 + ((t - t0) * (draught - d0)) / (d - d0);
    }
  }
  return null;
}
