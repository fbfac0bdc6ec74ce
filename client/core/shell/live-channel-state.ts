// Whether the live messaging channel is connected. The channel's owner sets it; polls that slow
// down while it is connected (the messaging counter) read it.
import { createObservable } from '../observable';

const connected = createObservable(false);

export function setLiveChannelConnected(next: boolean): void {
  connected.set(next);
}

export function isLiveChannelConnected(): boolean {
  return connected.get();
}

export function useLiveChannelConnected(): boolean {
  return connected.use();
}
