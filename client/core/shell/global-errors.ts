// Window-level error handlers: an uncaught error or an unhandled promise rejection shows an
// error alert and is logged.
import i18n from '../i18n/i18n';
import { showAlert } from './dialogs';

export const kRejectionTextLimit = 500;

export interface ErrorAlert {
  title: string;
  message: string;
  details?: string;
}

export function windowErrorAlert(event: Pick<ErrorEvent, 'message' | 'error' | 'filename' | 'lineno'>): ErrorAlert {
  const text = event.error instanceof Error ? event.error.message : event.message;
  const details = event.filename ? `${event.filename}:${event.lineno}` : undefined;
  return { title: i18n.t('errors.script_error'), message: text || i18n.t('errors.unknown'), details };
}

export function rejectionAlert(reason: unknown): ErrorAlert {
  const text = reason instanceof Error ? reason.message || String(reason) : typeof reason === 'string' ? reason : JSON.stringify(reason) ?? String(reason);
  return { title: i18n.t('errors.unhandled_rejection'), message: (text || i18n.t('errors.unknown')).slice(0, kRejectionTextLimit) };
}

let installed = false;
let lastShown = '';

function show(alert: ErrorAlert): void {
  const id = `${alert.title}|${alert.message}`;
  if (id === lastShown) return; // the same failure repeating does not stack dialogs
  lastShown = id;
  void showAlert({ ...alert, variant: 'error' }).then(() => {
    lastShown = '';
  });
}

export function installGlobalErrorHandlers(): void {
  if (installed) return;
  installed = true;
  window.addEventListener('error', (event) => {
    // A resource that failed to load (image, script tag) is not a script error.
    if (!(event instanceof ErrorEvent)) return;
    if (/ResizeObserver loop/.test(event.message)) return;
    console.error('[window.onerror]', event.error ?? event.message);
    show(windowErrorAlert(event));
  });
  window.addEventListener('unhandledrejection', (event) => {
    console.error('[unhandledrejection]', event.reason);
    show(rejectionAlert(event.reason));
  });
}
