// The member dialog of a logbook day: the member (for a new line), the function, the work
// periods typed as times, copied from another member when the crew works the same watch.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '../core/i18n/format';
import { Button } from '../core/ui/button';
import { SelectField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { addCrewMember, patchCrewMember } from './api/write-logbook-crew';
import { kCrewFunctions, type LogbookCrewMember, type LogbookDay, type MinuteRange, type OrgCrewMember } from './logbook-types';
import {
  firstInvalidPeriod, formatDuration, formatPeriods, kDayMinutes, kMaxPeriods, nextPeriod, parseTimeField, periodsOfMember, timeFieldText, workMinutes,
} from './work-periods';

function TimeInput({ minutes, isEnd, label, onChange }: { minutes: number; isEnd: boolean; label: string; onChange(minutes: number): void }) {
  const shown = isEnd && minutes === kDayMinutes ? '00:00' : timeFieldText(minutes);
  const [text, setText] = useState(shown);
  const [lastShown, setLastShown] = useState(shown);
  if (shown !== lastShown) {
    setLastShown(shown);
    setText(shown);
  }
  return (
    <input
      className="hv-input hv-logbook-time"
      aria-label={label}
      inputMode="numeric"
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        const value = parseTimeField(event.target.value, isEnd);
        if (value !== null) onChange(value);
      }}
      onBlur={() => setText(shown)}
    />
  );
}

export function memberName(member: OrgCrewMember, fallback: string): string {
  return [member.first_name, member.last_name].map((p) => (p ?? '').trim()).filter(Boolean).join(' ') || fallback;
}

export interface MemberDialogProps {
  boatId: string;
  day: LogbookDay;
  /** The line corrected; null to add a member. */
  member: LogbookCrewMember | null;
  orgCrew: readonly OrgCrewMember[];
  onClose(): void;
}

export function MemberDialog({ boatId, day, member, orgCrew, onClose }: MemberDialogProps) {
  const { t } = useTranslation();
  const [userId, setUserId] = useState('');
  const [crewFunction, setCrewFunction] = useState(member?.crew_function ?? 'matelot');
  const [periods, setPeriods] = useState<MinuteRange[]>(() => (member ? periodsOfMember(member, day.entry_date) : []));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const onDay = new Set(day.crew.map((c) => c.user_id).filter(Boolean));
  const available = orgCrew.filter((m) => !onDay.has(m.id));
  const copies = day.crew
    .filter((c) => c.id !== member?.id)
    .map((c) => ({ line: c, periods: periodsOfMember(c, day.entry_date) }))
    .filter((c) => c.periods.length > 0);
  const work = workMinutes(periods);
  const setPeriod = (index: number, change: Partial<MinuteRange>) => setPeriods((list) => list.map((p, i) => (i === index ? { ...p, ...change } : p)));

  const save = async () => {
    if (!member && !userId) return setError(t('logbook.member.pick_member'));
    if (firstInvalidPeriod(periods) >= 0) return setError(t('logbook.member.end_after_start'));
    setError(null);
    setBusy(true);
    try {
      const body = { crew_function: crewFunction, work_periods: periods };
      if (member) await patchCrewMember(boatId, member.id, body);
      else await addCrewMember(boatId, day.id, { user_id: userId, ...body });
      onClose();
    } catch (err) {
      setError(err instanceof Error ? err.message : String(err));
    } finally {
      setBusy(false);
    }
  };

  const date = formatDate(`${day.entry_date.slice(0, 10)}T12:00:00`, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  return (
    <Modal
      title={`${member ? t('logbook.member.edit_title') : t('logbook.member.add_title')} — ${date}`}
      onClose={onClose}
      size="medium"
      footer={
        <>
          <Button onClick={onClose}>{t('logbook.member.cancel')}</Button>
          <Button variant="primary" busy={busy} disabled={!member && available.length === 0} onClick={() => void save()}>{t('logbook.member.save')}</Button>
        </>
      }
    >
      <div className="hv-stack" data-testid="logbook-member-dialog">
        {!member && (available.length === 0 ? (
          <Notice tone="info">{t('logbook.member.all_declared')}</Notice>
        ) : (
          <SelectField
            label={t('logbook.member.member')}
            name="member"
            value={userId}
            onChange={(event) => setUserId(event.target.value)}
            options={[{ value: '', label: t('logbook.member.choose') }, ...available.map((m) => ({ value: m.id, label: memberName(m, t('logbook.no_name')) }))]}
          />
        ))}
        <SelectField
          label={t('logbook.member.function')}
          name="crew_function"
          value={crewFunction}
          onChange={(event) => setCrewFunction(event.target.value)}
          options={kCrewFunctions.map((code) => ({ value: code, label: t(`logbook.function.${code}`) }))}
        />
        {copies.length > 0 && (
          <div className="hv-stack-sm">
            <span className="hv-field__label">{t('logbook.member.copy_from')}</span>
            <div className="hv-row">
              {copies.map((c) => (
                <Button key={c.line.id} variant="ghost" onClick={() => setPeriods(c.periods.slice(0, kMaxPeriods))}>
                  {c.line.crew_name || t('logbook.no_name')} ({formatPeriods(c.periods)})
                </Button>
              ))}
            </div>
            <span className="hv-muted">{t('logbook.member.copy_hint')}</span>
          </div>
        )}
        <div className="hv-stack-sm">
          <div className="hv-row">
            <span className="hv-strong">{t('logbook.member.hours')}</span>
            <span data-testid="logbook-member-totals">T {formatDuration(work)} · R {formatDuration(kDayMinutes - work)}</span>
          </div>
          {periods.length === 0 && <p className="hv-muted">{t('logbook.member.no_hours')}</p>}
          {periods.map((p, index) => (
            <div className="hv-row" key={index} data-period={index}>
              <TimeInput minutes={p.from_min} isEnd={false} label={t('logbook.member.from')} onChange={(from_min) => setPeriod(index, { from_min })} />
              <span aria-hidden="true">→</span>
              <TimeInput minutes={p.to_min} isEnd label={t('logbook.member.to')} onChange={(to_min) => setPeriod(index, { to_min })} />
              {p.to_min === kDayMinutes && <span className="hv-muted">{t('logbook.member.midnight')}</span>}
              <Button variant="ghost" aria-label={t('logbook.member.remove_period')} title={t('logbook.member.remove_period')} onClick={() => setPeriods((list) => list.filter((_, i) => i !== index))}>×</Button>
            </div>
          ))}
          {periods.length < kMaxPeriods && (
            <div>
              <Button variant="ghost" onClick={() => setPeriods((list) => [...list, nextPeriod(list)])}>{t('logbook.member.add_period')}</Button>
            </div>
          )}
          <p className="hv-muted">{t('logbook.member.periods_hint')}</p>
        </div>
        {error && <Notice tone="danger">{error}</Notice>}
      </div>
    </Modal>
  );
}
