// Previews of photos: offline references read from the device's store, service addresses as
// they are ("local://" ones through the storage route).
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { getPhotoObjectUrl, isIdbPhotoRef } from '../core/offline/offline';
import { apiUrl } from '../core/api/api-base';

/** The address a stored photo is read from. */
export function photoAddress(url: string): string {
  if (!url.startsWith('local://')) return url;
  return apiUrl(`/api/storage/local/${url.slice('local://'.length).split('/').map(encodeURIComponent).join('/')}`);
}

function Preview({ src }: { src: string }) {
  const [url, setUrl] = useState<string | null>(isIdbPhotoRef(src) ? null : photoAddress(src));
  useEffect(() => {
    if (!isIdbPhotoRef(src)) return;
    let made: string | null = null;
    void getPhotoObjectUrl(src).then((u) => { made = u; setUrl(u); });
    return () => { if (made) URL.revokeObjectURL(made); };
  }, [src]);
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
