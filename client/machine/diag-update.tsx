// The update section of "/diag": the version check with its figures, and a test run of the
// download (which, inside the desktop host, also hands the installer to the host).
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CLIENT_VERSION } from '../core/config';
import { Button } from '../core/ui/button';
import { checkVersion, type VersionAnswer } from './update';
import { UpdateProgress, useUpdateRun } from './update-banner';

type Check = { state: 'loading' } | { state: 'done'; answer: VersionAnswer } | { state: 'failed'; error: string };

export function megabytes(bytes: number | null | undefined): string {
  return bytes && bytes > 0 ? (bytes / (1024 * 1024)).toFixed(1) : '?';
}

export function DiagUpdate() {
  const { t } = useTranslation();
  const [check, setCheck] = useState<Check>({ state: 'loading' });
  const answer = check.state === 'done' ? check.answer : null;
  const { run, start } = useUpdateRun(answer);
  const load = () => {
    setCheck({ state: 'loading' });
    checkVersion()
      .then((next) => setCheck({ state: 'done', answer: next }))
      .catch((err) => setCheck({ state: 'failed', error: err instanceof Error ? err.message : String(err) }));
  };
  useEffect(load, []);

  if (check.state === 'loading') return <p className="hv-muted">{t('app.loading')}</p>;
  if (check.state === 'failed') return <p className="hv-danger">{t('diag_update.failed', { error: check.error })}</p>;
  const latest = check.answer.latest;
  return (
    <div data-diag="update">
      <p>
        {t('diag_update.local')} : <code>{CLIENT_VERSION}</code>
      </p>
      <p>
        {t('diag_update.latest')} : <code>{latest?.version ?? '—'}</code>
      </p>
      <p>
        {t('diag_update.available')} : {check.answer.update_available ? t('diag_update.yes') : t('diag.no')}
      </p>
      {latest && (
        <p>
          {t('diag_update.installer')} : <code>{latest.binary_url}</code> ({t('diag_update.size', { size: megabytes(latest.binary_size_bytes) })})
        </p>
      )}
      {run.phase === 'failed' && <p className="hv-danger">{run.error}</p>}
      {run.phase === 'launched' && <p>{t('update.launched')}</p>}
      <div className="hv-row">
        <Button onClick={load}>{t('diag_update.check')}</Button>
        {latest && (
          <Button onClick={() => void start()} disabled={run.phase === 'running'}>
            {t('diag_update.test_download')}
          </Button>
        )}
        <UpdateProgress run={run} />
      </div>
    </div>
  );
}
