// The update banner at the top of the signed-in frame: asks once which version is current and,
// when a newer one exists, offers to install it (inside the desktop host: download, signature
// check by the host, installer). A dismissed banner stays hidden for the life of the page,
// unless the update is required.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../core/ui/button';
import { canInstallInPlace, checkVersion, downloadAndInstall, openInstallerPage, type VersionAnswer } from './update';

let dismissedThisPage = false;

/** For tests: forget a dismissal, as a new page would. */
export function resetUpdateDismissal(): void {
  dismissedThisPage = false;
}

export type UpdateRun = { phase: 'idle' } | { phase: 'running'; percent: number } | { phase: 'launched' } | { phase: 'failed'; error: string };

export function useUpdateRun(answer: VersionAnswer | null) {
  const [run, setRun] = useState<UpdateRun>({ phase: 'idle' });
  const start = async () => {
    const latest = answer?.latest;
    if (!latest) return;
    if (!canInstallInPlace()) {
      openInstallerPage();
      return;
    }
    setRun({ phase: 'running', percent: 0 });
    let reached = 0;
    try {
      await downloadAndInstall(latest, (percent) => {
        reached = percent;
        setRun({ phase: 'running', percent });
      });
      setRun(reached >= 100 ? { phase: 'launched' } : { phase: 'idle' });
    } catch (err) {
      setRun({ phase: 'failed', error: err instanceof Error ? err.message : String(err) });
    }
  };
  return { run, start };
}

export function UpdateProgress({ run }: { run: UpdateRun }) {
  const { t } = useTranslation();
  if (run.phase !== 'running') return null;
  return (
    <span className="hv-update__progress" data-progress={run.percent}>
      <span className="hv-spinner" aria-hidden="true" /> {run.percent > 0 ? `${run.percent} %` : t('update.downloading')}
    </span>
  );
}

export function UpdateBannerView({ answer, onDismiss }: { answer: VersionAnswer; onDismiss(): void }) {
  const { t } = useTranslation();
  const { run, start } = useUpdateRun(answer);
  const required = answer.update_required;
  return (
    <div className={`hv-banner hv-banner--update${required ? ' hv-banner--required' : ''}`} data-banner="update" role="status">
      <div className="hv-update__text">
        <strong>{required ? t('update.required') : t('update.available')}</strong>
        {' :'} v{answer.latest?.version} {t('update_banner.current_version', { version: answer.current_version || '?' })}
        {answer.latest?.changelog && <div className="hv-update__changelog">{answer.latest.changelog}</div>}
        {run.phase === 'failed' && (
          <div className="hv-danger" role="alert" data-update-error>
            {run.error}
          </div>
        )}
      </div>
      <div className="hv-banner__action hv-update__actions">
        {run.phase === 'running' ? (
          <UpdateProgress run={run} />
        ) : run.phase === 'launched' ? (
          <span>{t('update.launched')}</span>
        ) : (
          <>
            <Button variant="primary" onClick={() => void start()}>
              {t('update.install')}
            </Button>
            {!required && <Button onClick={onDismiss}>{t('update.dismiss')}</Button>}
          </>
        )}
      </div>
    </div>
  );
}

export function UpdateBanner() {
  const [answer, setAnswer] = useState<VersionAnswer | null>(null);
  const [dismissed, setDismissed] = useState(dismissedThisPage);
  useEffect(() => {
    let live = true;
    checkVersion()
      .then((next) => live && setAnswer(next))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  if (!answer?.update_available || !answer.latest) return null;
  if (dismissed && !answer.update_required) return null;
  return (
    <UpdateBannerView
      answer={answer}
      onDismiss={() => {
        dismissedThisPage = true;
        setDismissed(true);
      }}
    />
  );
}
