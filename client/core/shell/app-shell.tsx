// The signed-in frame: the side navigation (a drawer on narrow windows), the banners above the
// page, the page inside the error boundary, and everything drawn over the page (offline
// indicator, connection-lost overlay, help panel, registered overlays, document viewer).
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, Outlet, useLocation } from 'react-router';
import { apiFetch } from '../api/api-fetch';
import { HelpPanel } from '../help/help-panel';
import { startDeviceReport } from '../session/device-report';
import { useSession } from '../session/session';
import { ConnectionLostOverlay, OfflineIndicator } from './connectivity-overlays';
import { DocumentViewerHost } from './document-viewer';
import { ErrorBoundary } from './error-boundary';
import { RunningVoyageBanner } from './running-voyage-banner';
import { useShellOverlays, useShellSlot } from './shell-slots';
import { SideNav } from './side-nav';
import { Icon } from '../ui/icons';
import { kShellPaths } from './shell-paths';

function useDeviceReport(): void {
  const userId = useSession((s) => s.user?.id ?? null);
  useEffect(() => {
    if (!userId) return;
    return startDeviceReport((info) => apiFetch('/api/me/device-info', { method: 'PATCH', body: info }));
  }, [userId]);
}

function Banners() {
  const UpdateBanner = useShellSlot('updateBanner');
  const DeviceBanner = useShellSlot('deviceBanner');
  return (
    <div className="hv-banners">
      {UpdateBanner && <UpdateBanner />}
      {DeviceBanner && <DeviceBanner />}
      <RunningVoyageBanner />
    </div>
  );
}

function Overlays() {
  const overlays = useShellOverlays();
  return (
    <>
      {overlays.map(([id, Overlay]) => (
        <Overlay key={id} />
      ))}
    </>
  );
}

export function AppShell() {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const [drawerOpen, setDrawerOpen] = useState(false);
  useDeviceReport();
  useEffect(() => setDrawerOpen(false), [pathname]);

  return (
    <div className={['hv-shell', drawerOpen ? 'hv-shell--drawer-open' : ''].filter(Boolean).join(' ')}>
      <div className="hv-topbar">
        <button type="button" className="hv-icon-btn" aria-label={t('shell.menu')} aria-expanded={drawerOpen} onClick={() => setDrawerOpen(true)}>
          <Icon name="menu" />
        </button>
        <Link to={kShellPaths.home.to()} className="hv-icon-btn" aria-label={t('nav.dashboard')}>
          <Icon name="house" />
        </Link>
      </div>
      <div className="hv-shell__backdrop" onClick={() => setDrawerOpen(false)} aria-hidden="true" />
      <SideNav />
      <div className="hv-main">
        <Banners />
        <ErrorBoundary key={pathname}>
          <Outlet />
        </ErrorBoundary>
      </div>
      <OfflineIndicator />
      <ConnectionLostOverlay />
      <Overlays />
      <HelpPanel currentPath={pathname} />
      <DocumentViewerHost />
    </div>
  );
}
