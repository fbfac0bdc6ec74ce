// The document viewer over the page: `openDocument({ title, fileName, bytes, type })` from any
// screen. PDFs and images are shown in the web view's own viewer; "Télécharger" saves the file.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { saveFile } from '../api/files';
import { Button } from '../ui/button';
import { Modal } from '../ui/modal';

export interface ViewedDocument {
  title: string;
  fileName: string;
  bytes: Uint8Array;
  type: string;
}

let current: ViewedDocument | null = null;
const listeners = new Set<() => void>();

function publish(next: ViewedDocument | null): void {
  current = next;
  for (const listener of [...listeners]) listener();
}

export function openDocument(document: ViewedDocument): void {
  publish(document);
}

export function closeDocument(): void {
  publish(null);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function Viewer({ doc }: { doc: ViewedDocument }) {
  const { t } = useTranslation();
  const url = useMemo(() => URL.createObjectURL(new Blob([doc.bytes as BlobPart], { type: doc.type })), [doc]);
  useEffect(() => () => URL.revokeObjectURL(url), [url]);
  const image = doc.type.startsWith('image/');
  return (
    <Modal
      title={doc.title}
      size="large"
      onClose={closeDocument}
      footer={
        <>
          <Button onClick={() => void saveFile(doc.bytes, doc.fileName)}>{t('viewer.download')}</Button>
          <Button variant="primary" onClick={closeDocument}>
            {t('viewer.close')}
          </Button>
        </>
      }
    >
      {image ? <img src={url} alt={doc.title} className="hv-viewer__image" /> : <iframe src={url} title={doc.title} className="hv-viewer__frame" />}
    </Modal>
  );
}

export function DocumentViewerHost() {
  const doc = useSyncExternalStore(subscribe, () => current, () => current);
  return doc ? <Viewer doc={doc} /> : null;
}
