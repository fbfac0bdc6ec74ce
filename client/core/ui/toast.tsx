// Short messages at the bottom of the window that go away by themselves: `toast(text, tone)`
// from anywhere, one <ToastHost /> in the shell.
import { createObservable } from '../observable';
import type { Tone } from './badge';

export interface Toast {
  id: number;
  text: string;
  tone: Tone;
}

export const kToastDurationMs = 4_000;

const toasts = createObservable<Toast[]>([]);
let nextId = 1;

export function dismissToast(id: number): void {
  toasts.set(toasts.get().filter((t) => t.id !== id));
}

/** Shows a message for 4 seconds; answers its id. */
export function toast(text: string, tone: Tone = 'info', durationMs: number = kToastDurationMs): number {
  const id = nextId++;
  toasts.set([...toasts.get(), { id, text, tone }]);
  setTimeout(() => dismissToast(id), durationMs);
  return id;
}

export function ToastHost() {
  const current = toasts.use();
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
