// The offline indicator (bottom right) and the connection-lost overlay.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { flushQueue } from '../offline/offline';
import { Button } from '../ui/button';
import { Modal } from '../ui/modal';
import { createConnectionLost, type ConnectionLostView } from './connection-lost';
import { useOnline, usePendingCount, useSyncStatus } from './offline-hooks';
import { clickFlushes, indicatorText } from './offline-status';

export function OfflineIndicator() {
  const { t } = useTranslation();
  const online = useOnline();
  const pending = usePendingCount();
  const sync = useSyncStatus();
  const text = indicatorText(online, pending, sync.status, sync.message);
  if (!text) return null;
  const flushes = clickFlushes(online, pending, sync.status);
  return (
    <button
      type="button"
      className={`hv-offline-indicator hv-offline-indicator--${text.tone}`}
      title={sync.message}
      aria-live="polite"
      onClick={flushes ? () => void flushQueue() : undefined}
      data-testid="offline-indicator"
    >
      <span className="hv-dot" aria-hidden="true" />
      {t(text.key, { count: text.count })}
    </button>
  );
}

export function ConnectionLostOverlay() {
  const { t } = useTranslation();
  const online = useOnline();
  const pending = usePendingCount();
  const [view, setView] = useState<ConnectionLostView>({ modal: false, badge: false, restored: false });
  const machine = useRef<ReturnType<typeof createConnectionLost> | null>(null);

  useEffect(() => {
    const created = createConnectionLost(setView);
    machine.current = created;
    return () => created.dispose();
  }, []);
  useEffect(() => {
    machine.current?.setOnline(online);
  }, [online]);

  return (
    <>
      {view.modal && (
        <Modal title={t('connection_lost.title')} variant="warning" onClose={() => machine.current?.dismiss()}>
          <p>{t('connection_lost.message')}</p>
          {pending > 0 && <p className="hv-strong">{t('connection_lost.pending', { count: pending })}</p>}
          <div className="hv-modal__footer">
            <Button variant="primary" onClick={() => machine.current?.dismiss()}>
              {t('connection_lost.continue')}
            </Button>
          </div>
        </Modal>
      )}
      {view.badge && (
        <div className="hv-offline-badge" role="status">
          {pending > 0 ? t('connection_lost.badge_pending', { count: pending }) : t('connection_lost.badge')}
        </div>
      )}
      {view.restored && (
        <div className="hv-restored" role="status">
          {t('connection_lost.restored')}
        </div>
      )}
    </>
  );
}
