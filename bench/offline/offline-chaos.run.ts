// Runs the offline chaos scenario (e2e/support/offline-chaos.ts) at the scale given by the
// environment and prints its figures: writes, losses of the proxy, kills, duplicates, losses of
// writes, and the time the queue took to drain. It asserts nothing; the browser test does.
import { existsSync } from 'node:fs';
import path from 'node:path';
import { it } from 'vitest';
import { launchChromium } from '../../e2e/support/chromium.ts';
import { kDemoPassword } from '../../e2e/support/global-setup.ts';
import { runOfflineChaos } from '../../e2e/support/offline-chaos.ts';
import { repoRoot } from '../../e2e/support/processes.ts';

const setting = (name: string, fallback: number) => Number(process.env[name] ?? fallback);

it('offline chaos', async () => {
  const clientDir = path.resolve(repoRoot, process.env.BUILD_DIR ?? 'build', 'client');
  if (!existsSync(path.join(clientDir, 'index.html'))) throw new Error(`build the client first (make client): ${clientDir}`);
  const browser = await launchChromium();
  try {
    const runs = setting('CHAOS_RUNS', 3);
    const rows: string[] = [];
    for (let run = 0; run < runs; run += 1) {
      const seed = setting('CHAOS_SEED', 1) + run;
      const report = await runOfflineChaos({
        browser,
        clientDir,
        demoPassword: kDemoPassword,
        startedVoyages: setting('CHAOS_STARTED', 3),
        stoppedVoyages: setting('CHAOS_STOPPED', 4),
        stopsPerVoyage: setting('CHAOS_STOPS', 8),
        seed,
        dropRequests: setting('CHAOS_DROP_REQUESTS', 0.3),
        dropResponses: setting('CHAOS_DROP_RESPONSES', 0.3),
        drainLimitMs: setting('CHAOS_DRAIN_LIMIT_MS', 900_000),
      });
      const p = report.proxy;
      rows.push(
        [seed, report.writes, p.forwarded, p.droppedRequests, p.droppedResponses, p.unreachable, report.kills, report.duplicates, report.losses, (report.drainMs / 1000).toFixed(1), report.authLossy ? 'yes' : 'no']
          .map(String)
          .join('\t'),
      );
    }
    console.log(['seed', 'writes', 'forwarded', 'dropped-req', 'dropped-resp', '502', 'kills', 'duplicates', 'losses', 'drain-s', 'auth-lossy'].join('\t'));
    for (const row of rows) console.log(row);
  } finally {
    await browser.close();
  }
});
