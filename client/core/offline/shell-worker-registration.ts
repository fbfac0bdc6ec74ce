// Registers the shell worker (/sw.js) in a browser, so that after one visit a reload without
// network opens the client. Not in the desktop host (its bundle is in the executable), not on
// the development server (no /sw.js there), not where the browser has no service workers.
import { isDesktopHost } from '../host/bridge';

export const kShellWorkerUrl = '/sw.js';

export interface ShellWorkerPlace {
  hasServiceWorkers: boolean;
  desktopHost: boolean;
  protocol: string;
  built: boolean;
}

export function shouldRegisterShellWorker(place: ShellWorkerPlace): boolean {
  return place.built && place.hasServiceWorkers && !place.desktopHost && (place.protocol === 'https:' || place.protocol === 'http:');
}

/** Registers the worker once the page has loaded; a refusal leaves the client as it is. */
export function registerShellWorker(): void {
  const place: ShellWorkerPlace = {
    hasServiceWorkers: typeof navigator !== 'undefined' && 'serviceWorker' in navigator,
    desktopHost: isDesktopHost(),
    protocol: typeof location === 'undefined' ? '' : location.protocol,
    built: import.meta.env.PROD,
  };
  if (!shouldRegisterShellWorker(place)) return;
  const register = () => void navigator.serviceWorker.register(kShellWorkerUrl, { scope: '/' }).catch(() => undefined);
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}
