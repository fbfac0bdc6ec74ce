// Remote support of this PC: the host's view of the support folder (the local user's choice,
// the organisation's answer, the support agent's status), the state line the dashboard shows,
// and the desktop heartbeat that reports the PC and carries the organisation's consent back.
import { apiFetch } from '../core/api/api-fetch';
import { hostAppVersion, invoke } from '../core/host/bridge';

export interface RemoteSupportState {
  available: boolean;
  hostname: string | null;
  choice: Record<string, unknown> | null;
  org: Record<string, unknown> | null;
  status: Record<string, unknown> | null;
}

export const kHostCommand = {
  state: 'remote_support_state',
  setChoice: 'remote_support_set_choice',
  setOrg: 'remote_support_set_org',
} as const;

export const kPendingReloadMs = 5_000;
export const kSteadyReloadMs = 60_000;
export const kHeartbeatEveryMs = 300_000;

export type StateLine =
  | { kind: 'off' }
  | { kind: 'org_refused' }
  | { kind: 'pending' }
  | { kind: 'on'; id: string }
  | { kind: 'error'; error: string };

export function readRemoteSupportState(): Promise<RemoteSupportState> {
  return invoke<RemoteSupportState>(kHostCommand.state);
}

/** The local user's consent: the choice file's `enabled`; on when there is no choice. */
export function localConsent(state: RemoteSupportState): boolean {
  const enabled = state.choice?.enabled;
  return typeof enabled === 'boolean' ? enabled : true;
}

/** "posbox" when the position box's own program manages support on this PC. */
export function managedBy(state: RemoteSupportState): string {
  const value = state.status?.managedBy;
  return typeof value === 'string' && value !== '' ? value : 'app';
}

/** The PC's support identifier while support is active, else null. */
export function activeId(state: RemoteSupportState): string | null {
  const id = state.status?.id;
  const text = typeof id === 'string' ? id : typeof id === 'number' ? String(id) : '';
  return state.status?.active === true && text !== '' ? text : null;
}

export function stateLine(state: RemoteSupportState): StateLine {
  const consent = localConsent(state);
  if (!consent) return { kind: 'off' };
  if (state.org?.allowed === false) return { kind: 'org_refused' };
  if (managedBy(state) !== 'posbox' && state.status?.localEnabled !== consent) return { kind: 'pending' };
  const id = activeId(state);
  if (id) return { kind: 'on', id };
  const error = state.status?.lastError;
  if (typeof error === 'string' && error !== '') return { kind: 'error', error };
  return { kind: 'pending' };
}

/** How long until the card reads the state again. */
export function reloadPeriod(state: RemoteSupportState): number {
  return state.available && managedBy(state) !== 'posbox' && stateLine(state).kind === 'pending' ? kPendingReloadMs : kSteadyReloadMs;
}

export function setLocalChoice(enabled: boolean, now: Date = new Date()): Promise<void> {
  return invoke(kHostCommand.setChoice, { enabled, decidedAt: now.toISOString() });
}

export interface HeartbeatBody {
  hostname: string;
  app_version: string;
  attached_boat_id: string | null;
  rustdesk_id?: string;
  remote_support_active: boolean;
  remote_support_local: boolean;
  managed_by: string;
}

const kRustdeskId = /^\d{6,12}$/;

export function heartbeatBody(state: RemoteSupportState & { hostname: string }, appVersion: string, boatId: string | null): HeartbeatBody {
  const id = state.status?.id;
  const body: HeartbeatBody = {
    hostname: state.hostname,
    app_version: appVersion,
    attached_boat_id: boatId,
    remote_support_active: state.status?.active === true,
    remote_support_local: localConsent(state),
    managed_by: managedBy(state),
  };
  if (typeof id === 'string' && kRustdeskId.test(id)) body.rustdesk_id = id;
  return body;
}

export interface HeartbeatDeps {
  readState(): Promise<RemoteSupportState>;
  appVersion(): Promise<string>;
  post(body: HeartbeatBody): Promise<{ remote_support_allowed?: unknown } | undefined>;
  setOrg(allowed: boolean, checkedAt: string): Promise<void>;
  now(): Date;
}

export const kHostHeartbeatDeps: HeartbeatDeps = {
  readState: readRemoteSupportState,
  appVersion: hostAppVersion,
  post: (body) => apiFetch('/api/devices/desktop-heartbeat', { method: 'POST', body }),
  setOrg: async (allowed, checkedAt) => {
    await invoke(kHostCommand.setOrg, { allowed, checkedAt });
  },
  now: () => new Date(),
};

/**
 * One heartbeat: report the PC, then bring "org.json" in line with the organisation's answer
 * (absent counts as allowed). Answers whether a report was sent; failures propagate.
 */
export async function sendHeartbeat(boatId: string | null, deps: HeartbeatDeps = kHostHeartbeatDeps): Promise<boolean> {
  const state = await deps.readState();
  if (!state.available || !state.hostname) return false;
  const body = heartbeatBody(state as RemoteSupportState & { hostname: string }, await deps.appVersion(), boatId);
  const answer = await deps.post(body);
  const allowed = typeof answer?.remote_support_allowed === 'boolean' ? answer.remote_support_allowed : true;
  if (state.org?.allowed !== allowed) await deps.setOrg(allowed, deps.now().toISOString());
  return true;
}

/** Heartbeats at once and then every five minutes until stopped; errors are ignored. */
export function startHeartbeat(boatId: () => string | null, deps: HeartbeatDeps = kHostHeartbeatDeps): () => void {
  const beat = () => void sendHeartbeat(boatId(), deps).catch(() => undefined);
  beat();
  const timer = setInterval(beat, kHeartbeatEveryMs);
  return () => clearInterval(timer);
}
