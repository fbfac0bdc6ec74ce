// "Voyage en cours" above the page, for the voyage running on the boat bound to this PC; hidden
// on that voyage's own page and while there is none. The voyage's page comes from the shell's links.
import { useTranslation } from 'react-i18next';
import { Link, useLocation } from 'react-router';
import { useSession } from '../session/session';
import { Badge } from '../ui/badge';
import { useActiveVoyage, useBoundBoatId, useVoyageNotices } from './shell-queries';
import { shellLink } from './shell-links';

export function isVoyagePage(pathname: string, voyageTo: string): boolean {
  return pathname === voyageTo;
}

export function RunningVoyageBanner() {
  const { t, i18n } = useTranslation();
  const { pathname } = useLocation();
  const userId = useSession((s) => s.user?.id ?? null);
  const boatId = useBoundBoatId(userId);
  const voyage = useActiveVoyage(boatId);
  const notices = useVoyageNotices(voyage?.id ?? null, i18n.language.slice(0, 2));
  const voyageLink = shellLink('voyage');
  if (!voyage || !voyageLink || isVoyagePage(pathname, voyageLink(voyage.id))) return null;
  const count = notices?.items?.length ?? 0;
  return (
    <Link to={voyageLink(voyage.id)} className="hv-banner hv-banner--voyage">
      <strong>{t('voyage_banner.running')}</strong> {voyage.reference} · {voyage.departure_port || '—'} → {voyage.arrival_port || '—'}
      {notices?.status === 'blocked' ? (
        <Badge tone="danger">{t('voyage_banner.blocked')}</Badge>
      ) : count > 0 ? (
        <Badge tone="warning" title={t('voyage_banner.notices', { count })}>
          {count}
        </Badge>
      ) : null}
      <span className="hv-banner__action">{t('voyage_banner.resume')}</span>
    </Link>
  );
}
