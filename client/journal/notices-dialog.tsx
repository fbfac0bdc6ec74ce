// "Avis à la batellerie": the active notices on the route's fairways, each opening its screen.
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { Modal } from '../core/ui/modal';
import type { Notices } from './journal-types';
import { noticeCountry, noticeEnd, noticePath } from './notices';

export function NoticesDialog({ notices, onClose }: { notices: Notices; onClose(): void }) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const items = notices.items ?? [];
  const day = (iso: string) => new Date(iso).toLocaleDateString(i18n.language);
  return (
    <Modal title={t('journal.notices.title')} onClose={onClose} size="medium" footer={<span className="hv-muted">{t('journal.notices.source')}</span>}>
      <div className="hv-stack" data-testid="notices-dialog">
        {items.length === 0 ? <p className="hv-muted">{t('journal.notices.empty')}</p> : (
          <>
            <p className="hv-muted">{t('journal.notices.on', { fairways: (notices.fairways ?? []).join(', '), count: items.length })}</p>
            <ul className="hv-journal">
              {items.map((item) => {
                const end = noticeEnd(item.dateEnd);
                return (
                  <li key={`${item.headerId}|${item.sectionId ?? ''}`} className="hv-journal-entry">
                    <button type="button" className="hv-link" onClick={() => { onClose(); navigate(noticePath(item)); }}>
                      <span className="hv-strong">{item.number} {item.title}</span>
                    </button>
                    <div className="hv-muted">
                      {[noticeCountry(item, i18n.language), item.fairways?.length ? t('journal.notices.fairways', { list: item.fairways.join(', ') }) : '',
                        item.dateStart ? `${t('journal.notices.from', { start: day(item.dateStart) })}${end ? t('journal.notices.to', { end: day(end) }) : ''}` : '']
                        .filter(Boolean).join(' · ')}
                    </div>
                  </li>
                );
              })}
            </ul>
          </>
        )}
      </div>
    </Modal>
  );
}
