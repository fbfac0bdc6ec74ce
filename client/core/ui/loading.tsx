// "Chargement…" while a page or its data loads.
import { useTranslation } from 'react-i18next';

export function Loading() {
  const { t } = useTranslation();
  return (
    <div className="hv-loading" role="status">
      <span className="hv-spinner" aria-hidden="true" />
      {t('app.loading')}
    </div>
  );
}
