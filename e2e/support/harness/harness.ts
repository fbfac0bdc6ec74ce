// A page for browser tests: the client's core modules, built with the test's API_URLS, exposed on
// window.hv so a test can drive them in real Chromium against the real service.
import * as base from '../../../client/core/api/api-base';
import { apiFetch, lastResponseAt } from '../../../client/core/api/api-fetch';
import * as offline from '../../../client/core/offline/offline';
import { configuredCandidates } from '../../../client/core/config';

const hv = {
  candidates: configuredCandidates,
  resolveApiBase: base.resolveApiBase,
  resetApiBase: base.resetApiBase,
  apiUrl: base.apiUrl,
  apiFetch,
  lastResponseAt,
  storePhoto: offline.storePhoto,
  getPhoto: offline.getPhoto,
  checkConnectivity: offline.checkConnectivity,
  startConnectivityMonitor: offline.startConnectivityMonitor,
  offlineMutate: offline.offlineMutate,
  pendingCount: offline.pendingCount,
  isOnline: offline.isOnline,
  syncStatus: offline.getSyncStatus,
  /** Starts a call and records its outcome under window.hvOutcomes[name]: "ok:<json>" or "error:<name>:<message>". */
  track(name: string, call: () => Promise<unknown>): void {
    outcomes[name] = null;
    call().then(
      (value) => (outcomes[name] = `ok:${JSON.stringify(value ?? null)}`),
      (err: Error) => (outcomes[name] = `error:${err.name}:${err.message}`),
    );
  },
};

const outcomes: Record<string, string | null> = {};

declare global {
  interface Window {
    hv: typeof hv;
    hvOutcomes: Record<string, string | null>;
  }
}

window.hv = hv;
window.hvOutcomes = outcomes;
document.getElementById('ready')!.textContent = 'ready';
