// Previews of photos: offline references read from the device's store, the service's files read
// with the session's token ("local://" ones through the storage route), other addresses as they
// are; and the full-screen viewer, one photo at a time.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../core/ui/button';
import { Modal } from '../core/ui/modal';
import { getPhotoObjectUrl, isIdbPhotoRef } from '../core/offline/offline';
import { openFile } from '../core/api/files';

/** The service path a stored photo is read from; null for an address outside the service. */
export function photoPath(url: string): string | null {
  if (url.startsWith('local://')) return `/api/storage/local/${url.slice('local://'.length).split('/').map(encodeURIComponent).join('/')}`;
  return url.startsWith('/api/') ? url : null;
}

async function objectUrl(src: string): Promise<string | null> {
  if (isIdbPhotoRef(src)) return getPhotoObjectUrl(src);
  const path = photoPath(src);
  if (!path) return null;
  const file = await openFile(path);
  return URL.createObjectURL(new Blob([file.bytes as BlobPart], { type: file.mime }));
}

function Preview({ src, className = 'hv-photo-thumb' }: { src: string; className?: string }) {
  const external = !isIdbPhotoRef(src) && !photoPath(src);
  const [url, setUrl] = useState<string | null>(external ? src : null);
  useEffect(() => {
    if (external) return;
    let made: string | null = null;
    let gone = false;
    objectUrl(src).then((u) => {
      made = u;
      if (gone && u) URL.revokeObjectURL(u);
      else setUrl(u);
    }, () => undefined);
    return () => {
      gone = true;
      if (made) URL.revokeObjectURL(made);
    };
  }, [src, external]);
  return url ? <img src={url} alt="" className={className} /> : <span className={className} />;
}

/** Thumbnails; `onOpen` makes each one open the viewer at its place. */
export function PhotoStrip({ refs, onRemove, onOpen }: { refs: readonly string[]; onRemove?(ref: string): void; onOpen?(index: number): void }) {
  const { t } = useTranslation();
  if (!refs.length) return null;
  return (
    <div className="hv-row hv-photo-strip">
      {refs.map((ref, index) => (
        <span key={ref} className="hv-photo-item">
          {onOpen
            ? <button type="button" className="hv-link" onClick={() => onOpen(index)} aria-label={t('journal.photos.counter', { i: index + 1, total: refs.length })}><Preview src={ref} /></button>
            : <Preview src={ref} />}
          {onRemove && <button type="button" className="hv-link" onClick={() => onRemove(ref)} aria-label={t('journal.capture.remove_photo')}>×</button>}
        </span>
      ))}
    </div>
  );
}

/** The photos full screen, "Photo {{i}} / {{total}}", with the previous and next ones (also the arrow keys). */
export function PhotoViewer({ refs, start = 0, onClose }: { refs: readonly string[]; start?: number; onClose(): void }) {
  const { t } = useTranslation();
  const total = refs.length;
  const [index, setIndex] = useState(Math.min(Math.max(start, 0), Math.max(total - 1, 0)));
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'ArrowLeft') setIndex((i) => (i + total - 1) % total);
      else if (event.key === 'ArrowRight') setIndex((i) => (i + 1) % total);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [total]);
  if (!total) return null;
  const footer = total > 1 && (
    <>
      <Button onClick={() => setIndex((index + total - 1) % total)}>{t('journal.photos.previous')}</Button>
      <Button onClick={() => setIndex((index + 1) % total)}>{t('journal.photos.next')}</Button>
    </>
  );
  return (
    <Modal size="full" title={t('journal.photos.counter', { i: index + 1, total })} onClose={onClose} footer={footer || undefined}>
      <div className="hv-photo-viewer" data-testid="photo-viewer" data-index={index}>
        <Preview key={refs[index]} src={refs[index]} className="hv-photo-full" />
      </div>
    </Modal>
  );
}
