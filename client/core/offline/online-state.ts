// The online flag, starting from the web view's own indicator (true when it has none).

export type OnlineListener = (online: boolean) => void;

export interface OnlineState {
  get(): boolean;
  /** Sets the flag; answers true when it changed (listeners are told only then). */
  set(online: boolean): boolean;
  /** Calls the listener at once with the current flag, then at every change. */
  subscribe(listener: OnlineListener): () => void;
}

export function browserReportsOnline(): boolean {
  return typeof navigator === 'undefined' || typeof navigator.onLine !== 'boolean' ? true : navigator.onLine;
}

export function createOnlineState(initial: boolean = browserReportsOnline()): OnlineState {
  let online = initial;
  const listeners = new Set<OnlineListener>();
  return {
    get: () => online,
    set(next) {
      if (next === online) return false;
      online = next;
      for (const listener of [...listeners]) listener(online);
      return true;
    },
    subscribe(listener) {
      listeners.add(listener);
      listener(online);
      return () => listeners.delete(listener);
    },
  };
}
