// Start-up of the client: translations, the service origin, the query cache and its
// persistence, the offline queue and the connectivity monitor, then the application.
import { onlineManager, QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { resolveApiBase } from './core/api/api-base';
import { markAllStale, queryClient, restoreQueryCache, startQueryCachePersistence } from './core/api/query-cache';
import { applyLanguage, detectLanguage } from './core/i18n/i18n';
import { setAfterSync, startConnectivityMonitor, subscribeOnline } from './core/offline/offline';
import { App } from './app';

async function start(): Promise<void> {
  await applyLanguage(detectLanguage()).catch(() => undefined);
  const baseReady = resolveApiBase();
  restoreQueryCache(queryClient);
  startQueryCachePersistence(queryClient);
  setAfterSync(() => void markAllStale(queryClient));
  onlineManager.setEventListener((setOnline) => subscribeOnline(setOnline));
  void baseReady.then(startConnectivityMonitor);

  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <App />
      </QueryClientProvider>
    </StrictMode>,
  );
}

void start();
