// The signed-in person's own hours of the current month, for the profile screen.
import { useTranslation } from 'react-i18next';
import { Card } from '../core/ui/card';
import { useOwnStats } from './api/get-crew-time';
import { hoursText } from './crew-times';
import { useDurationText } from './crew-history-modal';
import { periodText } from './period-picker';
import { currentMonth, localDay } from './periods';

export function OwnWorkTimeCard() {
  const { t } = useTranslation();
  const duration = useDurationText();
  const month = currentMonth(new Date());
  const stats = useOwnStats(localDay(month.from), localDay(month.to)).data;
  const empty = !stats || (stats.days_worked === 0 && stats.total_hours === 0);
  return (
    <Card title={t('crew.own.title', { period: periodText(month) })} data-testid="own-work-time">
      {empty ? (
        <p className="hv-muted">{t('crew.own.empty')}</p>
      ) : (
        <dl className="hv-kv">
          <dt className="hv-kv__key">{t('crew.own.total')}</dt>
          <dd>{duration(hoursText(stats.total_hours))}</dd>
          <dt className="hv-kv__key">{t('crew.own.days')}</dt>
          <dd>{stats.days_worked}</dd>
        </dl>
      )}
    </Card>
  );
}
