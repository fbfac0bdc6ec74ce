// Whether the live messaging channel is connected. The channel's owner sets it; polls that slow
// down while it is connected (the messaging counter) read it.
import { useSyncExternalStore } from 'react';

let connected = false;
const listeners = new Set<() => void>();

export function setLiveChannelConnected(next: boolean): void {
  if (next === connected) return;
  connected = next;
  for (const listener of [...listeners]) listener();
}

export function isLiveChannelConnected(): boolean {
  return connected;
}

export function useLiveChannelConnected(): boolean {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => connected,
    () => connected,
  );
}
