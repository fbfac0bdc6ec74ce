// The same-day question: resume the day closed earlier today, or start a new one; closing the
// question without either answer opens nothing (null).
import i18n from '../core/i18n/i18n';
import { formatTime } from '../core/i18n/format';
import { choose } from '../core/shell/dialogs';
import type { ResumeAnswer } from './start-crew-day';

export async function askResume(endedAt: string | null): Promise<ResumeAnswer | null> {
  const t = i18n.t.bind(i18n);
  const choice = await choose({
    title: t('crew.resume.title'),
    message: endedAt ? t('crew.resume.message', { time: formatTime(endedAt) }) : t('crew.resume.message_no_time'),
    details: t('crew.resume.details'),
    confirmLabel: t('crew.resume.resume'),
    cancelLabel: t('crew.resume.new'),
    variant: 'info',
  });
  if (choice === null) return null;
  return choice === 'confirm' ? 'resume' : 'new';
}
