// Short messages at the bottom of the window that go away by themselves: `toast(text, tone)`
// from anywhere, one <ToastHost /> in the shell.
import { useSyncExternalStore } from 'react';
import type { Tone } from './badge';

export interface Toast {
  id: number;
  text: string;
  tone: Tone;
}

export const kToastDurationMs = 4_000;

let toasts: Toast[] = [];
let nextId = 1;
const listeners = new Set<() => void>();

function publish(next: Toast[]): void {
  toasts = next;
  for (const listener of [...listeners]) listener();
}

export function dismissToast(id: number): void {
  publish(toasts.filter((t) => t.id !== id));
}

/** Shows a message for 4 seconds; answers its id. */
export function toast(text: string, tone: Tone = 'info', durationMs: number = kToastDurationMs): number {
  const id = nextId++;
  publish([...toasts, { id, text, tone }]);
  setTimeout(() => dismissToast(id), durationMs);
  return id;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function ToastHost() {
  const current = useSyncExternalStore(subscribe, () => toasts, () => toasts);
  if (current.length === 0) return null;
  return (
    <div className="hv-toasts" aria-live="polite">
      {current.map((t) => (
        <div key={t.id} className={`hv-toast hv-toast--${t.tone}`} role="status" onClick={() => dismissToast(t.id)}>
          {t.text}
        </div>
      ))}
    </div>
  );
}
