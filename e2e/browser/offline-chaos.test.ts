// The offline queue end to end under a poor network and crashes (see e2e/support/offline-chaos.ts):
// every write queued offline, across a reload, reaches the service exactly once, in the order it
// was made on its voyage, with the instant the user confirmed, and the queue drains with no click.
import { describe, expect, it } from 'vitest';
import { runOfflineChaos } from '../support/offline-chaos.ts';
import { useBrowser } from '../support/page.ts';

describe('offline queue through losses and crashes', () => {
  const fx = useBrowser();

  // The first kill comes as a write is handed to the service: when the service had claimed its
  // idempotency key, the replays answer "in progress" until the claim's lease ends (two minutes)
  // unless the restarted service releases the claims of the instance that died. The drain is
  // given room for both; the second kill comes between two writes.
  it('records every write once, in order, at its confirmed instant, without a click', async () => {
    const report = await runOfflineChaos({
      browser: fx.browser,
      clientDir: fx.clientDir,
      demoPassword: fx.demoPassword,
      startedVoyages: 1,
      stoppedVoyages: 2,
      stopsPerVoyage: 3,
      seed: 16,
      dropRequests: 0.3,
      dropResponses: 0.3,
      drainLimitMs: 240_000,
    });
    expect(report.kills).toBe(2);
    expect(report.writes).toBe(2 + 2 * 3 + 1);
    expect({ duplicates: report.duplicates, losses: report.losses }).toEqual({ duplicates: 0, losses: 0 });
    for (const voyage of report.voyages) {
      expect(voyage.storedStops, voyage.reference).toEqual(voyage.queuedStops);
      if (voyage.queuedStart === undefined) continue;
      expect(voyage.statusEvents, voyage.reference).toEqual(['voyage_start', 'voyage_end']);
      // The instants confirmed offline, long before the queue was sent.
      expect(voyage.storedStart, voyage.reference).toBe(voyage.queuedStart);
      expect(voyage.storedEnd, voyage.reference).toBe(voyage.queuedEnd);
    }
    // The stop added while the service was out of reach came after the ones queued before it.
    expect(report.voyages.find((v) => v.queuedStops.length === 4)).toBeDefined();
  }, 300_000);
});
