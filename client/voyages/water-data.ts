// The water data near a planned lock, as lines to show.


export interface WaterMeasureInput {
  name?: string | null;
  value?: number | string | null;
  unit?: string | null;
  measuredAt?: string | null;
  stale?: boolean | null;
  alarmStatus?: number | null;
}

export interface WaterDataInput {
  sequence_order: number;
  lock_name?: string | null;
  level?: WaterMeasureInput | null;
  discharge?: WaterMeasureInput | null;
}

export interface WaterMeasureLine {
  labelKey: 'voyages.route.water_level' | 'voyages.route.water_discharge';
  /** Rounded to one decimal; null shows as "—". */
  value: number | null;
  unit: string;
  stale: boolean;
  station: string | null;
  measuredAt: string | null;
}

function measureValue(value: number | string | null | undefined): number | null {
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) return null;
  const number = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(number) ? Math.round(number * 10) / 10 : null;
}

/** The level then the discharge measured near a planned lock (matched on its position in the list). */
export function waterDataLines(perLock: readonly WaterDataInput[] | null | undefined, sequenceOrder: number): WaterMeasureLine[] {
  const entry = perLock?.find((w) => w.sequence_order === sequenceOrder);
  if (!entry) return [];
  const line = (labelKey: WaterMeasureLine['labelKey'], m: WaterMeasureInput | null | undefined): WaterMeasureLine => ({
    labelKey,
    value: measureValue(m?.value),
    unit: m?.unit ?? '',
    stale: m?.stale === true,
    station: m?.name || null,
    measuredAt: m?.measuredAt || null,
  });
  return [line('voyages.route.water_level', entry.level), line('voyages.route.water_discharge', entry.discharge)];
}

/**
 * The key of the line saying there is no water data at all (not an error) when the service says
 * so with its explanation, else null. The line is the interface's own text, in its language.
 */
export function waterDataUnavailable(answer: { available?: boolean; message?: string | null } | null | undefined): 'voyages.route.no_water_data' | null {
  return answer?.available === false && answer.message ? 'voyages.route.no_water_data' : null;
}
