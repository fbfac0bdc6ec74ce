// Abort signals that fire after a delay. Built on setTimeout (not AbortSignal.timeout) so that a
// page clock controlled by tests moves them too.

export interface TimedAbort {
  signal: AbortSignal;
  clear(): void;
}

export function abortAfter(ms: number, reason = 'timeout'): TimedAbort {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new DOMException(reason, 'TimeoutError')), ms);
  return { signal: controller.signal, clear: () => clearTimeout(timer) };
}

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
