// Placeholder home: tells whether the service is reachable and how many writes wait.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CLIENT_VERSION } from './config';
import { checkConnectivity, flushQueue, pendingCount, subscribeOnline, subscribeQueue, subscribeSyncStatus } from './offline/offline';
import type { SyncState } from './offline/offline';

type Reachability = 'checking' | 'online' | 'offline';

function useReachability(): Reachability {
  const [state, setState] = useState<Reachability>('checking');
  useEffect(() => {
    let live = true;
    let initial = true;
    const show = (online: boolean) => live && setState(online ? 'online' : 'offline');
    void checkConnectivity().then(show);
    const unsubscribe = subscribeOnline((online) => {
      // The first call is the browser's own guess; only a probe or a later change is shown.
      if (!initial) show(online);
      initial = false;
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, []);
  return state;
}

function usePendingCount(): number {
  const [count, setCount] = useState(pendingCount);
  useEffect(() => subscribeQueue(() => setCount(pendingCount())), []);
  return count;
}

function useSyncStatus(): { status: SyncState; message?: string } {
  const [value, setValue] = useState<{ status: SyncState; message?: string }>({ status: 'idle' });
  useEffect(() => subscribeSyncStatus((status, message) => setValue({ status, message })), []);
  return value;
}

export default function HomePage() {
  const { t } = useTranslation();
  const reachability = useReachability();
  const pending = usePendingCount();
  const sync = useSyncStatus();
  return (
    <main className="hv-home">
      <h1>{t('home.title')}</h1>
      <p className="hv-muted">{t('home.tagline')}</p>
      <p className="hv-status" data-state={reachability} role="status">
        {t(`home.service_${reachability}`)}
      </p>
      {pending > 0 && (
        <p>
          {t('home.pending', { count: pending })}{' '}
          <button type="button" onClick={() => void flushQueue()}>
            {t('home.sync_now')}
          </button>
        </p>
      )}
      {sync.status === 'error' && sync.message && <p className="hv-muted">{sync.message}</p>}
      <p className="hv-muted">{t('app.version', { version: CLIENT_VERSION })}</p>
    </main>
  );
}
