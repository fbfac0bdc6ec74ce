// The consumption tab's figures: the calibration badge, the chart's scale, a voyage's delta.
import { isKnownNumber } from '../core/format/numbers';
import type { Message } from '../core/i18n/message';

export function calibrationBadge(refillsUsed: number, accuracyPct: number): Message & { tone: 'success' | 'info' | 'warning' } {
  const pct = Math.round(accuracyPct);
  if (refillsUsed >= 4) return { key: 'fleet.consumption.calibrated', values: { pct }, tone: 'success' };
  if (refillsUsed >= 1) return { key: 'fleet.consumption.calibrating', values: { pct }, tone: 'info' };
  return { key: 'fleet.consumption.uncalibrated', values: { pct }, tone: 'warning' };
}

export function markerRadius(samples: number): number {
  return Math.min(6, 2 + Math.log2(samples + 1));
}

export function chartScale(points: readonly { speed_knots: number; liters_per_hour: number }[]): { maxSpeed: number; maxLph: number } {
  const maxSpeed = Math.max(9, ...points.map((p) => p.speed_knots));
  const maxLph = Math.max(50, ...points.map((p) => p.liters_per_hour));
  return { maxSpeed, maxLph };
}

/** "+12.5" / "-3.0": actual against estimated, in %, when both are above 0. */
export function voyageDelta(estimated: number | null | undefined, actual: number | null | undefined): string | null {
  if (!isKnownNumber(estimated) || !isKnownNumber(actual) || estimated <= 0 || actual <= 0) return null;
  const delta = ((actual - estimated) / estimated) * 100;
  return `${delta >= 0 ? '+' : '-'}${Math.abs(delta).toFixed(1)}`;
}
