// The sheet's photos: upload (JPEG, PNG, WebP, HEIC), one cover, captions, deletion.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { resolveApiUrl } from '../core/api/api-base';
import { ApiError } from '../core/api/api-error';
import { bearerHeaders } from '../core/api/api-fetch';
import { useCan } from '../core/session/session';
import { formatActionError } from '../core/shell/action-error';
import { showActionError } from '../core/shell/dialogs';
import { Badge } from '../core/ui/badge';
import { Button } from '../core/ui/button';
import { Loading } from '../core/ui/loading';
import { Notice } from '../core/ui/notice';
import { photosQueryOptions, usePhotos } from './api/get-photos';
import { patchPhoto } from './api/patch-photo';
import { uploadPhoto } from './api/upload-photo';
import { confirmDelete } from './fleet-actions';
import type { BoatPhoto } from './fleet-types';

export const kCaptionMax = 500;
const kAccepted = 'image/jpeg,image/png,image/webp,image/heic,.heic';

/** The photo's bytes fetched with the session's token, shown from a local object URL. */
function PhotoImage({ photo }: { photo: BoatPhoto }) {
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    let url: string | null = null;
    let live = true;
    void (async () => {
      try {
        const address = /^https?:/.test(photo.url) ? photo.url : await resolveApiUrl(photo.url);
        const response = await fetch(address, { headers: bearerHeaders(address) });
        if (!response.ok || !live) return;
        url = URL.createObjectURL(await response.blob());
        setSrc(url);
      } catch {
        /* the caption stays without its image */
      }
    })();
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [photo.url]);
  return src ? <img className="hv-photo__image" src={src} alt={photo.caption ?? ''} /> : <div className="hv-photo__image hv-photo__image--empty" />;
}

function PhotoCard({ boatId, photo, canEdit }: { boatId: string; photo: BoatPhoto; canEdit: boolean }) {
  const { t } = useTranslation();
  const [caption, setCaption] = useState(photo.caption ?? '');
  const path = `/api/boats/${encodeURIComponent(boatId)}/photos/${encodeURIComponent(photo.id)}`;
  const patch = async (body: Record<string, unknown>) => {
    try {
      await patchPhoto(boatId, photo.id, body);
    } catch (err) {
      await showActionError(err);
    }
  };
  const remove = () => confirmDelete({ title: t('fleet.photos.delete_title') }, path, photosQueryOptions(boatId).queryKey);
  return (
    <figure className="hv-card hv-photo">
      <PhotoImage photo={photo} />
      {photo.is_cover && <Badge tone="success">{t('fleet.photos.cover')}</Badge>}
      {canEdit ? (
        <div className="hv-stack-sm">
          <input className="hv-input" aria-label={t('fleet.photos.caption')} maxLength={kCaptionMax} value={caption} onChange={(e) => setCaption(e.target.value)}
            onBlur={() => caption !== (photo.caption ?? '') && void patch({ caption })} />
          <div className="hv-row">
            {!photo.is_cover && <Button variant="ghost" onClick={() => void patch({ is_cover: true })}>{t('fleet.photos.make_cover')}</Button>}
            <Button variant="ghost" onClick={() => void remove()}>{t('fleet.actions.delete')}</Button>
          </div>
        </div>
      ) : (
        photo.caption && <figcaption>{photo.caption}</figcaption>
      )}
    </figure>
  );
}

export default function PhotosTab({ boatId }: { boatId: string }) {
  const { t } = useTranslation();
  const query = usePhotos(boatId);
  const canEdit = useCan('boat:update');
  const input = useRef<HTMLInputElement>(null);
  const [progress, setProgress] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);

  const upload = async (file: File) => {
    setError(null);
    setProgress(0);
    try {
      await uploadPhoto(boatId, file, setProgress);
    } catch (err) {
      // The service's own message, else the bare status.
      setError(err instanceof ApiError && err.code === 'UPLOAD_FAILED' ? `HTTP ${err.status}` : formatActionError(err));
    } finally {
      setProgress(null);
      if (input.current) input.current.value = '';
    }
  };

  return (
    <div className="hv-stack">
      {canEdit && (
        <div className="hv-row">
          <input ref={input} type="file" accept={kAccepted} hidden onChange={(e) => e.target.files?.[0] && void upload(e.target.files[0])} />
          <Button variant="primary" busy={progress !== null} onClick={() => input.current?.click()}>
            {progress !== null ? `${progress} %` : t('fleet.photos.add')}
          </Button>
        </div>
      )}
      {error && <Notice tone="danger">{error}</Notice>}
      {query.isPending ? (
        <Loading />
      ) : query.isError ? (
        <Notice tone="danger">{query.error.message}</Notice>
      ) : query.data.length === 0 ? (
        <Notice tone="info">{t('fleet.photos.empty')}</Notice>
      ) : (
        <div className="hv-boat-grid">
          {query.data.map((photo) => <PhotoCard key={photo.id} boatId={boatId} photo={photo} canEdit={canEdit} />)}
        </div>
      )}
    </div>
  );
}
