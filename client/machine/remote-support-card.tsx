// "Support à distance de ce PC" on the dashboard (desktop host only): whether the support agent
// is installed, who manages support on this PC, the local user's switch and the state line.
// The state is read again every 5 s while a change is being applied, else every minute.
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isDesktopHost } from '../core/host/bridge';
import { Card } from '../core/ui/card';
import { activeId, localConsent, managedBy, readRemoteSupportState, reloadPeriod, setLocalChoice, stateLine, type RemoteSupportState, type StateLine } from './remote-support';

function Line({ line }: { line: StateLine }) {
  const { t } = useTranslation();
  const text = line.kind === 'error' ? t('remote_support.state.error', { error: line.error }) : t(`remote_support.state.${line.kind}`);
  return (
    <p className={line.kind === 'error' ? 'hv-danger' : line.kind === 'on' ? 'hv-ok' : undefined} data-state={line.kind}>
      {text}
      {line.kind === 'on' && (
        <>
          {' '}
          {t('remote_support.pc_id')} <strong>{line.id}</strong>
        </>
      )}
    </p>
  );
}

function CardBody({ state, saving, onToggle }: { state: RemoteSupportState; saving: boolean; onToggle(enabled: boolean): void }) {
  const { t } = useTranslation();
  if (!state.available) return <p data-state="not_installed">{t('remote_support.not_installed')}</p>;
  if (managedBy(state) === 'posbox') {
    const id = activeId(state);
    return (
      <>
        <p data-state="posbox">{t('remote_support.posbox')}</p>
        {id && (
          <p>
            {t('remote_support.pc_id')} <strong>{id}</strong>
          </p>
        )}
      </>
    );
  }
  return (
    <>
      <p className="hv-muted">{t('remote_support.intro')}</p>
      <label className="hv-switch">
        <input type="checkbox" role="switch" checked={localConsent(state)} disabled={saving} onChange={(e) => onToggle(e.target.checked)} />
        <span>{t('remote_support.switch')}</span>
      </label>
      <Line line={stateLine(state)} />
    </>
  );
}

export function RemoteSupportCard() {
  const { t } = useTranslation();
  const [state, setState] = useState<RemoteSupportState | null>(null);
  const [saving, setSaving] = useState(false);
  const desktop = isDesktopHost();

  const reload = useCallback(async () => {
    try {
      setState(await readRemoteSupportState());
    } catch {
      // The command never fails; a broken bridge leaves the last state shown.
    }
  }, []);

  useEffect(() => {
    if (desktop) void reload();
  }, [desktop, reload]);

  useEffect(() => {
    if (!state) return;
    const timer = setTimeout(() => void reload(), reloadPeriod(state));
    return () => clearTimeout(timer);
  }, [state, reload]);

  const toggle = async (enabled: boolean) => {
    setSaving(true);
    try {
      await setLocalChoice(enabled);
    } catch {
      // Not installed or not writable: the state read below shows how things stand.
    } finally {
      await reload();
      setSaving(false);
    }
  };

  if (!desktop || !state) return null;
  return (
    <Card title={t('remote_support.title')} data-card="remote-support">
      <CardBody state={state} saving={saving} onToggle={(enabled) => void toggle(enabled)} />
    </Card>
  );
}
