// The update section of "/diag": the version check with its figures, and a test download of the
// installer and its signature (the same transfer and size check as an update, nothing started).
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CLIENT_VERSION } from '../core/config';
import { Button } from '../core/ui/button';
import { checkVersion, testDownload, type LatestRelease, type VersionAnswer } from './update';
import { UpdateProgress, type UpdateRun } from './update-banner';

type Check = { state: 'loading' } | { state: 'done'; answer: VersionAnswer } | { state: 'failed'; error: string };
type TestRun = UpdateRun | { phase: 'downloaded'; bytes: number };

export function megabytes(bytes: number | null | undefined): string {
  return bytes && bytes > 0 ? (bytes / (1024 * 1024)).toFixed(1) : '?';
}

function useTestDownload() {
  const [run, setRun] = useState<TestRun>({ phase: 'idle' });
  const start = async (latest: LatestRelease) => {
    setRun({ phase: 'running', percent: 0 });
    try {
      const bytes = await testDownload(latest, (percent) => setRun({ phase: 'running', percent }));
      setRun({ phase: 'downloaded', bytes });
    } catch (err) {
      setRun({ phase: 'failed', error: err instanceof Error ? err.message : String(err) });
    }
  };
  return { run, start };
}

export function DiagUpdate() {
  const { t } = useTranslation();
  const [check, setCheck] = useState<Check>({ state: 'loading' });
  const { run, start } = useTestDownload();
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
      {run.phase === 'downloaded' && <p className="hv-ok">{t('diag_update.downloaded', { size: megabytes(run.bytes) })}</p>}
      <div className="hv-row">
        <Button onClick={load}>{t('diag_update.check')}</Button>
        {latest && (
          <Button onClick={() => void start(latest)} disabled={run.phase === 'running'}>
            {t('diag_update.test_download')}
          </Button>
        )}
        {run.phase === 'running' && <UpdateProgress run={run} />}
      </div>
    </div>
  );
}
