// Draws the page of a route: its lazily loaded module (one chunk per page, reloaded once when the
// chunk fails to load), an eager page at once, or, for a page not built yet, its title and a
// short note.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { useTranslation } from 'react-i18next';
import { useParams } from 'react-router';
import { Loading } from '../ui/loading';
import { Notice } from '../ui/notice';
import { PageHeader } from '../ui/page-header';
import { withChunkReload } from './chunk-reload';
import { pageLoader } from './page-registry';

const lazyPages = new Map<string, LazyExoticComponent<ComponentType>>();

function lazyPage(id: string): LazyExoticComponent<ComponentType> | null {
  const loader = pageLoader(id);
  if (!loader) return null;
  let page = lazyPages.get(id);
  if (!page) {
    page = lazy(withChunkReload(loader));
    lazyPages.set(id, page);
  }
  return page;
}

export function UnavailablePage({ page }: { page: string }) {
  const { t } = useTranslation();
  return (
    <div className="hv-page" data-page={page}>
      <PageHeader title={t(`pages.${page}`)} />
      <Notice tone="info">{t('shell.screen_unavailable')}</Notice>
    </div>
  );
}

export interface PageHostProps {
  page: string;
  remountOn?: string;
}

export function PageHost({ page, remountOn }: PageHostProps) {
  const params = useParams();
  const Eager = pageLoader(page)?.eager;
  if (Eager) return <Eager key={remountOn ? params[remountOn] : undefined} />;
  const Page = lazyPage(page);
  if (!Page) return <UnavailablePage page={page} />;
  return (
    <Suspense fallback={<Loading />}>
      <Page key={remountOn ? params[remountOn] : undefined} />
    </Suspense>
  );
}
