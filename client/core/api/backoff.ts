// The wait before the next attempt of something that failed for a passing reason: doubling from
// one second up to thirty, drawn at random between half and the whole of that figure so that
// devices which lost the service together do not come back together.

export const kBackoffFirstMs = 1_000;
export const kBackoffCapMs = 30_000;

/** The wait before retry number `failures` (1 for the first retry); `random` in [0, 1). */
export function backoffDelayMs(failures: number, random: () => number = Math.random): number {
  const exponent = Math.max(0, failures - 1);
  const ceiling = Math.min(kBackoffCapMs, kBackoffFirstMs * 2 ** Math.min(exponent, 16));
  return Math.round(ceiling / 2 + (ceiling / 2) * random());
}
