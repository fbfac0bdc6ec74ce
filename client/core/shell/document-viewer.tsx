// The document viewer over the page: `openDocument({ title, fileName, bytes, type })` from any
// screen. PDFs and images are shown in the web view's own viewer; "Télécharger" saves the file.
import { useEffect, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { saveFile } from '../api/files';
import { createObservable } from '../observable';
import { Button } from '../ui/button';
import { Modal } from '../ui/modal';

export interface ViewedDocument {
  title: string;
  fileName: string;
  bytes: Uint8Array;
  type: string;
}

const current = createObservable<ViewedDocument | null>(null);

export function openDocument(document: ViewedDocument): void {
  current.set(document);
}

export function closeDocument(): void {
  current.set(null);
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
  const doc = current.use();
  return doc ? <Viewer doc={doc} /> : null;
}
