// Previews of photos: offline references read from the device's store, the service's files read
// with the session's token ("local://" ones through the storage route), other addresses as they are.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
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

function Preview({ src }: { src: string }) {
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
  return url ? <img src={url} alt="" className="hv-photo-thumb" /> : <span className="hv-photo-thumb" />;
}

export function PhotoStrip({ refs, onRemove }: { refs: readonly string[]; onRemove?(ref: string): void }) {
  const { t } = useTranslation();
  if (!refs.length) return null;
  return (
    <div className="hv-row hv-photo-strip">
      {refs.map((ref) => (
        <span key={ref} className="hv-photo-item">
          <Preview src={ref} />
          {onRemove && <button type="button" className="hv-link" onClick={() => onRemove(ref)} aria-label={t('journal.capture.remove_photo')}>×</button>}
        </span>
      ))}
    </div>
  );
}
