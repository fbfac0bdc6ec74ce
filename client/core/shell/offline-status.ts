// The offline indicator's text from the online state, the pending writes and the sync status.
import type { SyncState } from '../offline/offline';

export interface IndicatorText {
  key: string;
  count: number;
  tone: 'ok' | 'busy' | 'warn' | 'error' | 'offline';
}

/** Null when there is nothing to say: online, nothing pending, "idle" and no message. */
export function indicatorText(online: boolean, pending: number, status: SyncState, message?: string): IndicatorText | null {
  if (!online) return { key: pending > 0 ? 'offline_indicator.offline_pending' : 'offline_indicator.offline', count: pending, tone: 'offline' };
  if (status === 'syncing') return { key: 'offline_indicator.syncing', count: pending, tone: 'busy' };
  if (status === 'error') return { key: 'offline_indicator.error', count: pending, tone: 'error' };
  if (pending > 0) return { key: 'offline_indicator.pending', count: pending, tone: 'warn' };
  if (message) return { key: 'offline_indicator.online', count: 0, tone: 'ok' };
  return null;
}

/** Whether a click on the indicator starts a flush: online with an error or pending entries. */
export function clickFlushes(online: boolean, pending: number, status: SyncState): boolean {
  return online && (status === 'error' || pending > 0);
}
