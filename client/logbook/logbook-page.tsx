// "/armateur/livre-de-bord": a boat's logbook month, day by day, with the day form and the PDF
// extract. The boat is the PC's for a crew scoped to it, else the one chosen, else the first.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatMonth } from '../core/i18n/format';
import { useCan } from '../core/session/session';
import { openDocument } from '../core/shell/document-viewer';
import { showActionError, showAlert } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { SelectField, TextField } from '../core/ui/fields';
import { Loading } from '../core/ui/loading';
import { PageHeader } from '../core/ui/page-header';
import { useBoats } from '../fleet';
import { crewMembersQueryOptions } from './api/get-crew-members';
import { getLogbookPdf } from './api/get-logbook-pdf';
import { useLogbookDays } from './api/get-logbook-days';
import { useOperatingModes } from './api/get-operating-modes';
import { saveLogbookDay } from './api/save-logbook-day';
import { LogbookDayCard } from './logbook-day-card';
import { monthBounds, shiftMonth } from './work-periods';
import './logbook.css';

function todayText(): string {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
}

function DayForm({ boatId }: { boatId: string }) {
  const { t } = useTranslation();
  const modes = useOperatingModes().data ?? [];
  const [date, setDate] = useState(todayText);
  const [mode, setMode] = useState('A1');
  const [busy, setBusy] = useState(false);
  const description = modes.find((m) => m.code === mode)?.description;
  const save = async () => {
    setBusy(true);
    try {
      await saveLogbookDay(boatId, date, mode);
    } catch (err) {
      await showActionError(err);
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="hv-card hv-stack-sm" data-help="renseigner-une-journee">
      <h2 className="hv-card__title">{t('logbook.form.title')}</h2>
      <div className="hv-row">
        <TextField label={t('logbook.form.date')} type="date" name="entry_date" value={date} onChange={(event) => setDate(event.target.value)} />
        <SelectField label={t('logbook.form.mode')} name="operating_mode" value={mode} onChange={(event) => setMode(event.target.value)} options={modes.map((m) => ({ value: m.code, label: m.label }))} />
        <Button variant="primary" busy={busy} disabled={!date} onClick={() => void save()}>{t('logbook.form.save')}</Button>
      </div>
      {description && <p className="hv-muted">{description}</p>}
    </section>
  );
}

export default function LogbookPage() {
  const { t } = useTranslation();
  const boats = (useBoats().data ?? []).filter((b) => b.boat_type !== 'barge');
  const [chosen, setChosen] = useState('');
  const boatId = boats.find((b) => b.id === chosen)?.id ?? boats[0]?.id ?? '';
  const now = new Date();
  const [month, setMonth] = useState({ year: now.getFullYear(), month: now.getMonth() + 1 });
  const [newestFirst, setNewestFirst] = useState(true);
  const { from, to } = monthBounds(month.year, month.month);
  const days = useLogbookDays(boatId, from, to);
  const modes = useOperatingModes().data ?? [];
  const mayCreate = useCan('logbook_regulatory:create');
  const orgCrew = useQuery({ ...crewMembersQueryOptions(), enabled: mayCreate }).data ?? [];
  const sorted = [...(days.data ?? [])].sort((a, b) => (newestFirst ? b.entry_date.localeCompare(a.entry_date) : a.entry_date.localeCompare(b.entry_date)));
  const boatName = boats.find((b) => b.id === boatId)?.name ?? '';

  const extract = async () => {
    try {
      const file = await getLogbookPdf(boatId, from, to);
      openDocument({ title: `${t('pages.LogbookRegulatoryPage')} — ${boatName}`, fileName: `livre-de-bord-${from}.pdf`, bytes: file.bytes, type: file.mime });
    } catch {
      await showAlert({ title: t('logbook.pdf.failed_title'), message: t('logbook.pdf.failed_message'), variant: 'error' });
    }
  };

  return (
    <div className="hv-page hv-stack" data-page="LogbookRegulatoryPage">
      <PageHeader
        title={t('pages.LogbookRegulatoryPage')}
        subtitle={t('logbook.subtitle')}
        actions={boatId ? <Button onClick={() => void extract()}>{t('logbook.pdf.button')}</Button> : undefined}
      />
      <div className="hv-row" data-help="bateau-et-mois">
        {boats.length > 1 && (
          <SelectField label={t('logbook.boat')} name="boat" value={boatId} onChange={(event) => setChosen(event.target.value)} options={boats.map((b) => ({ value: b.id, label: b.name }))} />
        )}
        <Button variant="ghost" aria-label={t('logbook.month.previous')} title={t('logbook.month.previous')} onClick={() => setMonth(shiftMonth(month.year, month.month, -1))}>‹</Button>
        <span className="hv-strong" data-testid="logbook-month">{formatMonth(from.slice(0, 7))}</span>
        <Button variant="ghost" aria-label={t('logbook.month.next')} title={t('logbook.month.next')} onClick={() => setMonth(shiftMonth(month.year, month.month, 1))}>›</Button>
        <Button variant="ghost" title={t('logbook.sort.tooltip')} onClick={() => setNewestFirst(!newestFirst)}>
          {newestFirst ? t('logbook.sort.newest') : t('logbook.sort.oldest')}
        </Button>
      </div>
      {boatId && mayCreate && <DayForm boatId={boatId} />}
      {days.isPending && boatId ? (
        <Loading />
      ) : sorted.length === 0 ? (
        <p className="hv-muted">{t('logbook.empty')}</p>
      ) : (
        <div className="hv-stack" data-help="journees">
          {sorted.map((day) => <LogbookDayCard key={day.id} boatId={boatId} day={day} modes={modes} orgCrew={orgCrew} />)}
        </div>
      )}
    </div>
  );
}
