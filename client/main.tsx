// Start-up of the client, in this order: translations and the service origin; the query cache
// restored from storage and the offline queue told to mark every query stale after a sync; the
// session's hooks into the API client and the queue; the application composed from its manifests; then, on the first display, the global
// error handlers, the theme, the session restore, the connectivity monitor and, in a browser, the
// shell worker that lets the next start work without network. The application draws over a
// page the build drew into the shell (client/core/session/first-screen.tsx).
import { onlineManager, QueryClientProvider } from '@tanstack/react-query';
import { StrictMode, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { resolveApiBase } from './core/api/api-base';
import { markAllStale, queryClient, restoreQueryCache, startQueryCachePersistence } from './core/api/query-cache';
import { applyLanguage, detectLanguage } from './core/i18n/i18n';
import { setAfterSync, startConnectivityMonitor, subscribeOnline } from './core/offline/offline';
import { registerShellWorker } from './core/offline/shell-worker-registration';
import { session, startSession } from './core/session/session';
import { installGlobalErrorHandlers } from './core/shell/global-errors';
import { applySavedTheme } from './core/shell/theme';
import { App } from './app/app';
import { composeApp, installApp } from './app/compose';
import { kManifests } from './app/manifests';

let booted = false;

function FirstDisplay() {
  useEffect(() => {
    if (booted) return;
    booted = true;
    installGlobalErrorHandlers();
    applySavedTheme();
    void session.hydrate();
    void resolveApiBase().then(startConnectivityMonitor);
    registerShellWorker();
  }, []);
  return null;
}

async function start(): Promise<void> {
  await applyLanguage(detectLanguage()).catch(() => undefined);
  void resolveApiBase();
  restoreQueryCache(queryClient);
  startQueryCachePersistence(queryClient);
  setAfterSync(() => void markAllStale(queryClient));
  onlineManager.setEventListener((setOnline) => subscribeOnline(setOnline));
  startSession();
  const app = composeApp(kManifests);
  installApp(app, kManifests);

  const container = document.getElementById('root')!;
  // A page drawn at build time (login.html) stays inert until the application replaces it.
  container.removeAttribute('inert');
  createRoot(container).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <FirstDisplay />
        <App app={app} />
      </QueryClientProvider>
    </StrictMode>,
  );
}

void start();
