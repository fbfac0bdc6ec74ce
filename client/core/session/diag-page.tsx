// "/diag": which service URLs this device reaches, without signing in. Probes every candidate's
// /health in parallel (8-second limit), shows the environment and the version check, and can
// forget the remembered base before probing again.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { resetApiBase } from '../api/api-base';
import { abortAfter } from '../api/timeout';
import { CLIENT_VERSION, configuredCandidates } from '../config';
import { platformName } from '../api/device';
import { useShellSlot } from '../shell/shell-slots';
import { Button } from '../ui/button';
import { Card } from '../ui/card';
import { PublicFrame } from './public-frame';
import { kShellPaths } from '../shell/shell-paths';

export const kDiagProbeTimeoutMs = 8_000;

export type ProbeResult =
  | { url: string; ok: true; status: number; ms: number; body: string }
  | { url: string; ok: false; error: string };

export async function probe(url: string, doFetch: typeof fetch = fetch): Promise<ProbeResult> {
  const started = performance.now();
  const timer = abortAfter(kDiagProbeTimeoutMs, 'délai dépassé');
  try {
    const response = await doFetch(`${url}/health`, { signal: timer.signal, cache: 'no-store' });
    const body = (await response.text()).slice(0, 200);
    return { url, ok: true, status: response.status, ms: Math.round(performance.now() - started), body };
  } catch (err) {
    const error = err instanceof Error ? `${err.name}: ${err.message}` : String(err);
    return { url, ok: false, error };
  } finally {
    timer.clear();
  }
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="hv-kv">
      <span className="hv-kv__key">{label}</span>
      <span>{children}</span>
    </div>
  );
}

function ProbeLine({ result }: { result: ProbeResult }) {
  const { t } = useTranslation();
  return (
    <li className="hv-diag__probe">
      <code>{result.url}</code>{' '}
      {result.ok ? (
        <span className="hv-ok">
          ✓ {result.status}
          {t('diag.in')}
          {result.ms}ms <span className="hv-muted">{result.body}</span>
        </span>
      ) : (
        <span className="hv-danger">
          ✗ {t('diag.failed')} {result.error}
        </span>
      )}
    </li>
  );
}

export default function DiagPage() {
  const { t } = useTranslation();
  const candidates = configuredCandidates();
  const [results, setResults] = useState<ProbeResult[] | null>(null);
  const UpdateDiagnostics = useShellSlot('diagUpdate');

  const run = useCallback(async () => {
    setResults(null);
    setResults(await Promise.all(candidates.map((url) => probe(url))));
  }, [candidates.join(',')]);

  useEffect(() => {
    void run();
  }, [run]);

  return (
    <PublicFrame wide>
      <h1>{t('diag.title')}</h1>
      <p className="hv-muted">{t('diag.intro')}</p>
      <Card title={t('diag.environment')}>
        <Row label={t('diag.client_version')}>{CLIENT_VERSION}</Row>
        <Row label={t('diag.platform')}>{platformName()}</Row>
        <Row label={t('diag.native_mode')}>{t('diag.no')}</Row>
        <Row label={t('diag.origin')}>{location.origin}</Row>
        <Row label={t('diag.candidates')}>{candidates.length}</Row>
      </Card>
      <Card title={t('diag.connectivity')} data-help="connectivite">
        {candidates.length === 0 ? (
          <p>{t('diag.no_candidates')}</p>
        ) : results === null ? (
          <p className="hv-muted">{t('app.loading')}</p>
        ) : (
          <ul className="hv-diag__probes">
            {results.map((result) => (
              <ProbeLine key={result.url} result={result} />
            ))}
          </ul>
        )}
        <div className="hv-row">
          <Button onClick={() => void run()}>{t('diag.retry')}</Button>
          <Button
            onClick={() => {
              resetApiBase();
              void run();
            }}
          >
            {t('diag.reset_base')}
          </Button>
        </div>
      </Card>
      {UpdateDiagnostics && (
        <Card title={t('diag.update')}>
          <UpdateDiagnostics />
        </Card>
      )}
      <p>
        <Link to={kShellPaths.login.to()}>{t('diag.back_to_login')}</Link>
      </p>
      <details>
        <summary>{t('diag.user_agent')}</summary>
        <code className="hv-prewrap">{navigator.userAgent}</code>
      </details>
    </PublicFrame>
  );
}
