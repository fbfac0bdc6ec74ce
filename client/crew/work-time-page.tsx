// "/armateur/analytics/temps-travail": the hours per person from the logbook over a period, for
// payroll, with the sessions still open apart (their hours not counted) and the CSV export.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { saveFile } from '../core/api/files';
import { formatDateTime, formatNumber } from '../core/i18n/format';
import { useSession } from '../core/session/session';
import { isOwnerOrAdmin } from '../core/session/session-types';
import { showActionError } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { DataTable } from '../core/ui/data-table';
import { SelectField } from '../core/ui/fields';
import { Loading } from '../core/ui/loading';
import { Notice } from '../core/ui/notice';
import { PageHeader } from '../core/ui/page-header';
import { useBoats } from '../fleet';
import { useBoundBoatId } from '../machine';
import { useWorkTime } from './api/get-work-time';
import { choicePeriod, kDefaultPeriod, PeriodPicker } from './period-picker';
import { buildWorkTimeCsv, workTimeFileName, type WorkTimePerson } from './work-time-csv';
import './crew.css';

const kColumns = ['person', 'function', 'days', 'work', 'navigation', 'rest'] as const;

/** A bar's length: work ÷ the largest work, at least 2 %. */
export function barPercent(work: number, largest: number): number {
  return largest > 0 ? Math.max(2, (work / largest) * 100) : 2;
}

export default function WorkTimePage() {
  const { t } = useTranslation();
  const user = useSession((s) => s.user);
  const bound = useBoundBoatId(user?.id ?? null);
  const scoped = !!bound && !isOwnerOrAdmin(user);
  const boats = useBoats().data ?? [];
  const [choice, setChoice] = useState(kDefaultPeriod);
  const [chosenBoat, setChosenBoat] = useState('');
  const boatId = scoped ? bound : chosenBoat || null;
  const period = choicePeriod(choice);
  const from = period?.from.toISOString() ?? '';
  const to = period?.to.toISOString() ?? '';
  const report = useWorkTime(from, to, boatId);
  const people = report.data?.people ?? [];
  const largest = Math.max(0, ...people.map((p) => p.work_hours));
  const hours = (value: number) => `${formatNumber(value, { maximumFractionDigits: 1 })} h`;
  const functionName = (code: string) => t(`logbook.function.${code}`, { defaultValue: code });

  const exportCsv = async () => {
    try {
      const csv = buildWorkTimeCsv(people, kColumns.map((c) => t(`crew.work.column.${c}`)), functionName);
      await saveFile(new TextEncoder().encode(csv), workTimeFileName(from, to), 'text/csv;charset=utf-8');
    } catch (err) {
      await showActionError(err);
    }
  };

  return (
    <div className="hv-page hv-stack" data-page="AnalyticsWorkTimePage">
      <PageHeader
        title={t('crew.work.title')}
        subtitle={t('crew.work.subtitle')}
        actions={<Button disabled={people.length === 0} onClick={() => void exportCsv()}>{t('crew.work.export')}</Button>}
      />
      <div className="hv-row">
        <PeriodPicker choice={choice} onChange={setChoice} />
        <SelectField
          label={t('crew.work.boat')}
          name="boat"
          value={boatId ?? ''}
          disabled={scoped}
          onChange={(event) => setChosenBoat(event.target.value)}
          options={[{ value: '', label: t('crew.work.all_boats') }, ...boats.map((b) => ({ value: b.id, label: b.name }))]}
        />
      </div>
      {!period ? null : report.isPending ? (
        <Loading />
      ) : (
        <>
          {(report.data?.open_sessions ?? []).length > 0 && (
            <Notice tone="warning" title={t('crew.work.open_title')}>
              <ul>
                {report.data!.open_sessions.map((s) => (
                  <li key={s.boat_id}>{t('crew.work.open_line', { boat: s.boat_name ?? '—', count: s.count, since: formatDateTime(s.oldest_started_at) })}</li>
                ))}
              </ul>
            </Notice>
          )}
          {people.length === 0 ? (
            <p className="hv-muted">{t('crew.work.empty')}</p>
          ) : (
            <>
              <div className="hv-row hv-crew-figures">
                <div className="hv-card"><span className="hv-muted">{t('crew.work.people')}</span> <span className="hv-strong">{report.data?.totals.people_count ?? 0}</span></div>
                <div className="hv-card"><span className="hv-muted">{t('crew.work.worked')}</span> <span className="hv-strong">{hours(report.data?.totals.work_hours ?? 0)}</span></div>
                <div className="hv-card"><span className="hv-muted">{t('crew.work.navigation')}</span> <span className="hv-strong">{hours(report.data?.totals.navigation_hours ?? 0)}</span></div>
              </div>
              <section className="hv-card hv-stack-sm">
                <h2 className="hv-card__title">{t('crew.work.bars_title')}</h2>
                {people.map((p, i) => (
                  <div key={`${p.user_id}-${p.function}-${i}`} className="hv-crew-bar">
                    <span>{p.name} · {functionName(p.function)}</span>
                    <span className="hv-crew-bar__track"><span className="hv-crew-bar__fill" style={{ width: `${barPercent(p.work_hours, largest)}%` }} /></span>
                    <span>{hours(p.work_hours)}</span>
                  </div>
                ))}
              </section>
              <DataTable<WorkTimePerson>
                caption={t('crew.work.table_title')}
                rows={people}
                rowKey={(p) => `${p.user_id}-${p.function}-${p.name}`}
                columns={[
                  { key: 'person', header: t('crew.work.column.person'), cell: (p) => p.name },
                  { key: 'function', header: t('crew.work.column.function'), cell: (p) => functionName(p.function) },
                  { key: 'days', header: t('crew.work.column.days'), cell: (p) => String(p.days), align: 'end' },
                  { key: 'work', header: t('crew.work.column.work'), cell: (p) => hours(p.work_hours), align: 'end' },
                  { key: 'navigation', header: t('crew.work.column.navigation'), cell: (p) => hours(p.navigation_hours), align: 'end' },
                  { key: 'rest', header: t('crew.work.column.rest'), cell: (p) => hours(p.rest_hours), align: 'end' },
                ]}
              />
            </>
          )}
          <p className="hv-muted">{t('crew.work.footer')}</p>
        </>
      )}
    </div>
  );
}
