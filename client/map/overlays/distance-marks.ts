// Kilometre marks ("PK"): only marks within 0.05 of a whole kilometre are drawn; from zoom 12 the
// first 150 of them carry a label with the rounded kilometre.

export interface DistanceMark {
  lng: number;
  lat: number;
  km: number;
}

export const kMarkLabelMinZoom = 12;
export const kMaxMarkLabels = 150;
const kWholeTolerance = 0.05;

// Compared in hundredths so 123.05 counts as within 0.05 whatever its binary form.
export function isWholeKilometre(km: number): boolean {
  return Number.isFinite(km) && Math.abs(Math.round(km * 100) - Math.round(km) * 100) <= kWholeTolerance * 100;
}

export function drawnMarks(marks: readonly DistanceMark[]): DistanceMark[] {
  return marks.filter((mark) => isWholeKilometre(mark.km));
}

/** The marks that get a label at this zoom, with their text. */
export function markLabels(marks: readonly DistanceMark[], zoom: number): { mark: DistanceMark; text: string }[] {
  if (zoom < kMarkLabelMinZoom) return [];
  return drawnMarks(marks)
    .slice(0, kMaxMarkLabels)
    .map((mark) => ({ mark, text: String(Math.round(mark.km)) }));
}
