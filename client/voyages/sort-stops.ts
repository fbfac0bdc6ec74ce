// The stops' orders in the list, and a move of one stop up or down.
import type { StopType, VoyageStop } from './voyage-types';

export type StopOrder = 'sequence' | 'planned' | 'type';
const kTypeRank: Record<StopType, number> = { loading: 0, transit: 1, unloading: 2 };

export function sortStops(stops: readonly VoyageStop[], order: StopOrder): VoyageStop[] {
  const bySequence = (a: VoyageStop, b: VoyageStop) => a.sequence - b.sequence;
  const compare: Record<StopOrder, (a: VoyageStop, b: VoyageStop) => number> = {
    sequence: bySequence,
    planned: (a, b) => {
      if (!a.planned_at !== !b.planned_at) return a.planned_at ? -1 : 1;
      const diff = a.planned_at && b.planned_at ? Date.parse(a.planned_at) - Date.parse(b.planned_at) : 0;
      return diff || bySequence(a, b);
    },
    type: (a, b) => kTypeRank[a.stop_type] - kTypeRank[b.stop_type] || bySequence(a, b),
  };
  return [...stops].sort(compare[order]);
}

/** The ids in the new order after moving one stop up (-1) or down (+1); null at an end. */
export function movedStopIds(stops: readonly VoyageStop[], index: number, step: -1 | 1): string[] | null {
  const target = index + step;
  if (target < 0 || target >= stops.length) return null;
  const ids = stops.map((s) => s.id);
  [ids[index], ids[target]] = [ids[target], ids[index]];
  return ids;
}
