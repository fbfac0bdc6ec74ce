// Deciding whether the service can be reached: up to three GET /health probes 2 seconds apart,
// each with an 8-second abort; when all fail, a response to any apiFetch call less than
// 30 seconds ago still counts as online. Concurrent checks share one probe sequence.
import { probeHealth } from '../api/api-base';
import { sleep } from '../api/timeout';
import type { OnlineState } from './online-state';

export const kProbeCount = 3;
export const kProbeGapMs = 2_000;
export const kProbeTimeoutMs = 8_000;
export const kResponseGraceMs = 30_000;
export const kMonitorIntervalMs = 15_000;

export interface ConnectivityDeps {
  online: OnlineState;
  healthUrl(): string;
  lastResponseAt(): number | null;
  browserOnline(): boolean;
  /** Called when the state changes to online. */
  onBackOnline(): void;
  fetch?: typeof fetch;
  now?: () => number;
  wait?: (ms: number) => Promise<void>;
}

/** The grace rule alone: a response less than 30 s ago keeps the device online. */
export function withinResponseGrace(lastResponse: number | null, now: number): boolean {
  return lastResponse !== null && now - lastResponse < kResponseGraceMs;
}

export interface Connectivity {
  checkConnectivity(): Promise<boolean>;
  /** Sets the state; a change to online calls onBackOnline. */
  setOnline(online: boolean): void;
}

export function createConnectivity(deps: ConnectivityDeps): Connectivity {
  const doFetch: typeof fetch = (input, init) => (deps.fetch ?? fetch)(input, init);
  const now = deps.now ?? Date.now;
  const wait = deps.wait ?? sleep;
  let running: Promise<boolean> | null = null;

  function setOnline(online: boolean): void {
    if (deps.online.set(online) && online) deps.onBackOnline();
  }

  async function probeSequence(): Promise<boolean> {
    for (let i = 0; i < kProbeCount; i += 1) {
      if (i > 0) await wait(kProbeGapMs);
      if (await probeHealth(deps.healthUrl(), kProbeTimeoutMs, doFetch)) return true;
    }
    return withinResponseGrace(deps.lastResponseAt(), now());
  }

  return {
    setOnline,
    checkConnectivity() {
      if (!deps.browserOnline()) {
        setOnline(false);
        return Promise.resolve(false);
      }
      running ??= probeSequence()
        .then((reachable) => {
          // The web view may have gone offline while the probes ran; its word wins.
          const online = reachable && deps.browserOnline();
          setOnline(online);
          return online;
        })
        .finally(() => {
          running = null;
        });
      return running;
    },
  };
}
