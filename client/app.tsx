// The root of the application. Pages are loaded lazily, one module each.
import { lazy, Suspense } from 'react';
import { useTranslation } from 'react-i18next';

const HomePage = lazy(() => import('./core/home-page'));

function Loading() {
  const { t } = useTranslation();
  return <div className="hv-home hv-muted">{t('app.loading')}</div>;
}

export function App() {
  return (
    <Suspense fallback={<Loading />}>
      <HomePage />
    </Suspense>
  );
}
