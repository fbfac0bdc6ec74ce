// The journal, newest first: each entry's title and details, its photos, and for those who may
// record events its deletion (not for the start, the end or a provisional entry).
import { useEffect, useState } from 'react';
import { subscribeQueue } from '../core/offline/offline';
import { useTranslation } from 'react-i18next';
import { confirm, showActionError } from '../core/shell/dialogs';
import { useCan } from '../core/session/session';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Modal } from '../core/ui/modal';
import type { Voyage, VoyageEvent } from '../voyages';
import { deleteEvent, pendingEventIds } from './api/write-event';
import { EditEventModal } from './edit-event-modal';
import { eventDetailRows } from './event-detail';
import { canDeleteEntry, canEditEntry, isProvisional } from './event-order';
import { journalDetails, journalTitle, type LinePart } from './journal-line';
import { PhotoStrip, PhotoViewer } from './photo-strip';

function useParts() {
  const { t } = useTranslation();
  return (part: LinePart) => (typeof part === 'string' ? part : t(part.key, part.values));
}

function Entry({ voyage, event, pending }: { voyage: Voyage; event: VoyageEvent; pending: boolean }) {
  const { t, i18n } = useTranslation();
  const show = useParts();
  const mayRecord = useCan('voyage_event:create');
  const [viewing, setViewing] = useState<number | null>(null);
  const [editing, setEditing] = useState(false);
  const [detail, setDetail] = useState(false);
  const title = journalTitle(event);
  const at = new Date(event.event_at ?? '');
  const time = at.toLocaleTimeString(i18n.language, { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  const day = at.toLocaleDateString(i18n.language, { day: 'numeric', month: 'short' });
  const label = `${t(title.typeKey)}${title.suffix ? ` · ${show(title.suffix)}` : ''}`;
  const remove = async () => {
    const ok = await confirm({ title: t('journal.list.delete_title', { label }), message: t('journal.list.delete_message'), details: `${day} ${time}`, variant: 'danger', confirmLabel: t('journal.list.delete') });
    if (!ok) return;
    try {
      await deleteEvent(voyage.id, event.id ?? '');
    } catch (err) {
      await showActionError(err, t('journal.list.delete_failed'));
    }
  };
  const photos = event.photo_urls ?? [];
  return (
    <li className="hv-journal-entry" data-testid="journal-entry" data-event-type={event.event_type} data-provisional={isProvisional(event) || pending || undefined}>
      <div className="hv-row">
        <button type="button" className="hv-link hv-strong" onClick={() => setDetail(true)}>{label}</button>
        {pending && <Badge tone="warning">{t('journal.list.pending')}</Badge>}
        {title.badges.map((b) => <Badge key={b} tone={b === 'complete' ? 'success' : 'warning'}>{t(`journal.list.badge_${b}`)}</Badge>)}
      </div>
      <div className="hv-muted">{[`${time} · ${day}`, ...journalDetails(event).map(show)].join(' · ')}</div>
      <div className="hv-row">
        {photos.length > 0 && <Button variant="ghost" onClick={() => setViewing(0)} data-testid="entry-photos">{t('journal.list.photos', { count: photos.length })}</Button>}
        {mayRecord && canEditEntry(event) && <Button variant="ghost" onClick={() => setEditing(true)}>{t('journal.list.edit')}</Button>}
        {mayRecord && canDeleteEntry(event) && <Button variant="ghost" onClick={() => void remove()}>{t('journal.list.delete')}</Button>}
      </div>
      {detail && (
        <Modal title={label} onClose={() => setDetail(false)} size="medium"
          footer={mayRecord && canEditEntry(event) ? <Button onClick={() => { setDetail(false); setEditing(true); }}>{t('journal.list.edit')}</Button> : undefined}>
          <dl className="hv-summary" data-testid="event-detail">
            {eventDetailRows(event, (iso) => new Date(iso).toLocaleString(i18n.language, { dateStyle: 'full', timeStyle: 'medium' })).map((row, i) => (
              <div key={i} className="hv-contents">
                <dt>{show(row.label)}</dt>
                <dd>{show(row.value)}</dd>
              </div>
            ))}
          </dl>
          <PhotoStrip refs={photos} onOpen={setViewing} />
        </Modal>
      )}
      {viewing !== null && <PhotoViewer refs={photos} start={viewing} onClose={() => setViewing(null)} />}
      {editing && <EditEventModal voyage={voyage} event={event} onClose={() => setEditing(false)} />}
    </li>
  );
}

function usePendingIds(voyageId: string): Set<string> {
  const [ids, setIds] = useState(() => pendingEventIds(voyageId));
  useEffect(() => {
    setIds(pendingEventIds(voyageId));
    return subscribeQueue(() => setIds(pendingEventIds(voyageId)));
  }, [voyageId]);
  return ids;
}

export function JournalList({ voyage, events }: { voyage: Voyage; events: readonly VoyageEvent[] }) {
  const { t } = useTranslation();
  const pending = usePendingIds(voyage.id);
  if (!events.length) {
    return <p className="hv-muted">{t('journal.list.empty')}{voyage.status === 'planned' ? t('journal.list.empty_planned') : ''}</p>;
  }
  return (
    <ol className="hv-journal" data-testid="journal">
      {[...events].reverse().map((event, i) => <Entry key={event.id ?? i} voyage={voyage} event={event} pending={pending.has(event.id ?? '')} />)}
    </ol>
  );
}
