// One logbook day: its date, navigation and cargo time, mode, violations and crew, with the
// actions the day's state and the user's permissions allow. A signed day offers none.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '../core/i18n/format';
import { intlLocale } from '../core/i18n/i18n';
import { useCan } from '../core/session/session';
import { showActionError, showAlert } from '../core/shell/dialogs';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Notice } from '../core/ui/notice';
import { regenerateLogbookDay } from './api/regenerate-logbook-day';
import { saveLogbookDay } from './api/save-logbook-day';
import { deleteCrewMember } from './api/write-logbook-crew';
import type { LogbookCrewMember, LogbookDay, OperatingMode, OrgCrewMember } from './logbook-types';
import { MemberDialog } from './member-dialog';
import { SignDialog } from './sign-dialog';
import { formatClock, formatDuration, formatRestRanges } from './work-periods';

export function longDate(day: string): string {
  return formatDate(`${day.slice(0, 10)}T12:00:00`, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
}

function CrewLine({ line, day, onEdit, onRemove }: { line: LogbookCrewMember; day: LogbookDay; onEdit?: () => void; onRemove?: () => void }) {
  const { t, i18n } = useTranslation();
  const locale = intlLocale(i18n.language);
  const live = !!line.is_live;
  const details = [
    line.rest_periods && line.rest_periods.length > 0 ? `${t('logbook.crew.rest')} : ${formatRestRanges(line.rest_periods)}` : null,
    line.boarded_at ? `${t('logbook.crew.boarded')} ${formatClock(line.boarded_at, locale)}` : null,
    line.left_at ? `${t('logbook.crew.left')} ${formatClock(line.left_at, locale)}` : null,
  ].filter(Boolean);
  return (
    <li className="hv-logbook-crew" data-crew-id={line.id} data-user-id={line.user_id ?? ''}>
      <div className="hv-row">
        <span className="hv-strong">{line.crew_name || '—'}</span>
        <span>({t(`logbook.function.${line.crew_function}`, { defaultValue: line.crew_function })})</span>
        {line.service_book_number && <span>{` · ${t('logbook.crew.book')} ${line.service_book_number}`}</span>}
        <span data-testid="crew-totals">T {formatDuration(line.work_minutes)} · R {formatDuration(line.rest_minutes)}</span>
        {live && line.rest_minutes === null && <Badge tone="info">{t('logbook.crew.live')}</Badge>}
        {!live && !day.is_signed && onEdit && <Button variant="ghost" onClick={onEdit}>{t('logbook.crew.edit')}</Button>}
        {!live && !day.is_signed && onRemove && <Button variant="ghost" onClick={onRemove}>{t('logbook.crew.remove')}</Button>}
      </div>
      {details.length > 0 && <div className="hv-muted">{details.join('  ')}</div>}
    </li>
  );
}

export interface DayCardProps {
  boatId: string;
  day: LogbookDay;
  modes: readonly OperatingMode[];
  orgCrew: readonly OrgCrewMember[];
}

export function LogbookDayCard({ boatId, day, modes, orgCrew }: DayCardProps) {
  const { t } = useTranslation();
  const mayCreate = useCan('logbook_regulatory:create');
  const mayUpdate = useCan('logbook_regulatory:update');
  const mayDelete = useCan('logbook_regulatory:delete');
  const maySign = useCan('logbook_regulatory:sign');
  const [editing, setEditing] = useState<LogbookCrewMember | 'new' | null>(null);
  const [signing, setSigning] = useState(false);
  const [busy, setBusy] = useState(false);
  const date = day.entry_date.slice(0, 10);
  const open = !day.is_signed;

  const setMode = async (mode: string) => {
    try {
      await saveLogbookDay(boatId, date, mode);
    } catch (err) {
      await showActionError(err);
    }
  };
  const recompute = async () => {
    setBusy(true);
    try {
      const answer = await regenerateLogbookDay(boatId, date);
      if (answer.voyages === 0) await showAlert({ title: t('logbook.recompute.nothing_title'), message: t('logbook.recompute.nothing_message'), variant: 'warning' });
      else await showAlert({ title: t('logbook.recompute.done_title'), message: t('logbook.recompute.done_message', { date: longDate(date), nav: formatDuration(answer.navigation_minutes) }), variant: 'success' });
    } catch (err) {
      await showActionError(err);
    } finally {
      setBusy(false);
    }
  };
  const remove = async (line: LogbookCrewMember) => {
    try {
      await deleteCrewMember(boatId, line.id);
    } catch (err) {
      await showActionError(err);
    }
  };

  return (
    <article className="hv-card hv-logbook-day" data-entry-date={date} data-signed={day.is_signed ? 'true' : 'false'}>
      <div className="hv-row hv-logbook-day__head">
        <h3 className="hv-logbook-day__date">{longDate(date)}</h3>
        {day.is_signed && <Badge tone="success">{t('logbook.day.signed')}</Badge>}
        <span>{t('logbook.day.navigation')} : {formatDuration(day.navigation_minutes)}</span>
        {(day.cargo_minutes ?? 0) > 0 && <span title={t('logbook.day.cargo_tooltip')}>{t('logbook.day.cargo')} : {formatDuration(day.cargo_minutes)}</span>}
        <select
          className="hv-input hv-logbook-day__mode"
          aria-label={t('logbook.day.mode')}
          value={day.operating_mode ?? ''}
          disabled={!open || !mayUpdate}
          onChange={(event) => void setMode(event.target.value)}
        >
          <option value="" disabled>{t('logbook.day.mode_placeholder')}</option>
          {modes.map((m) => <option key={m.code} value={m.code}>{m.code}</option>)}
        </select>
        {open && mayUpdate && <Button variant="ghost" busy={busy} title={t('logbook.day.recompute_tooltip')} onClick={() => void recompute()}>{t('logbook.day.recompute')}</Button>}
        {open && !day.is_in_progress && maySign && <Button variant="primary" onClick={() => setSigning(true)}>{t('logbook.day.sign')}</Button>}
      </div>
      {day.violations.map((v, i) => <Notice key={i} tone="warning">{v.message}</Notice>)}
      <section className="hv-stack-sm">
        <h4>{t('logbook.crew.title')}</h4>
        {day.crew.length === 0 ? (
          <p className="hv-muted">{t('logbook.crew.none')}</p>
        ) : (
          <ul className="hv-logbook-crew-list">
            {day.crew.map((line) => (
              <CrewLine
                key={line.id}
                line={line}
                day={day}
                onEdit={mayUpdate ? () => setEditing(line) : undefined}
                onRemove={mayDelete ? () => void remove(line) : undefined}
              />
            ))}
          </ul>
        )}
        {open && mayCreate && <div><Button variant="ghost" onClick={() => setEditing('new')}>{t('logbook.crew.add')}</Button></div>}
      </section>
      {editing && <MemberDialog boatId={boatId} day={day} member={editing === 'new' ? null : editing} orgCrew={orgCrew} onClose={() => setEditing(null)} />}
      {signing && <SignDialog boatId={boatId} entryId={day.id} date={longDate(date)} onClose={() => setSigning(false)} />}
    </article>
  );
}
