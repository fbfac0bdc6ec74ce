// A voyage that is not running: the completed banner with the report, and "Récap du voyage".
import { useTranslation } from 'react-i18next';
import { openFile } from '../core/api/files';
import { showActionError } from '../core/shell/dialogs';
import { openDocument } from '../core/shell/document-viewer';
import { Button } from '../core/ui/button';
import { Card } from '../core/ui/card';
import { Notice } from '../core/ui/notice';
import type { Voyage, VoyageEvent } from '../voyages';
import { tonnageLoaded } from './screen-values';

export function CompletedBanner({ voyage }: { voyage: Voyage }) {
  const { t, i18n } = useTranslation();
  const at = voyage.arrival_actual_at ? new Date(voyage.arrival_actual_at).toLocaleString(i18n.language, { dateStyle: 'short', timeStyle: 'short' }) : null;
  const report = async () => {
    try {
      const file = await openFile(`/api/voyages/${encodeURIComponent(voyage.id)}/report-pdf`);
      openDocument({ title: t('journal.completed.report'), fileName: `rapport-voyage-${voyage.reference}.pdf`, bytes: file.bytes, type: file.mime });
    } catch (err) {
      await showActionError(err);
    }
  };
  return (
    <Notice tone="success">
      <span data-testid="completed-banner">{t('journal.completed.banner')}{at ? t('journal.completed.on', { datetime: at }) : ''}.</span>{' '}
      <Button variant="ghost" onClick={() => void report()}>{t('journal.completed.report')}</Button>
    </Notice>
  );
}

export function VoyageSummary({ voyage, events }: { voyage: Voyage; events: readonly VoyageEvent[] }) {
  const { t, i18n } = useTranslation();
  const short = (iso: string | null) => (iso ? new Date(iso).toLocaleString(i18n.language, { dateStyle: 'short', timeStyle: 'short' }) : '—');
  const start = Date.parse(voyage.departure_actual_at ?? '');
  const end = Date.parse(voyage.arrival_actual_at ?? '');
  const minutes = Number.isNaN(start) || Number.isNaN(end) ? null : Math.round((end - start) / 60_000);
  const tons = tonnageLoaded(events, voyage.cargo_tonnage_actual);
  const status = voyage.status === 'completed' ? t('journal.summary.completed') : voyage.status === 'cancelled' ? t('journal.summary.cancelled') : voyage.status;
  return (
    <Card title={t('journal.summary.title')}>
      <dl className="hv-summary" data-testid="voyage-summary">
        <dt>{t('journal.summary.status')}</dt><dd>{status}</dd>
        <dt>{t('journal.summary.departure')}</dt><dd>{short(voyage.departure_actual_at)}</dd>
        <dt>{t('journal.summary.arrival')}</dt><dd>{short(voyage.arrival_actual_at)}</dd>
        <dt>{t('journal.summary.duration')}</dt><dd>{minutes === null ? '—' : `${Math.floor(minutes / 60)}h${String(minutes % 60).padStart(2, '0')}`}</dd>
        <dt>{t('journal.summary.events')}</dt><dd>{events.length}</dd>
        <dt>{t('journal.summary.cargo')}</dt><dd>{voyage.cargo_type ?? '—'}{tons > 0 ? ` · ${tons} t` : ''}</dd>
      </dl>
    </Card>
  );
}
