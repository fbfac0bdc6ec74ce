// The partners list: its route, its navigation item and its texts. The screen is not built yet,
// so the route shows its title and says so.
import { needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { kCommercialPaths } from './paths';

export const kCommercialManifest: Manifest = {
  name: 'commercial',
  routes: [shellRoute(kCommercialPaths.partners, 'PartnersListPage', needs('partner:view'))],
  nav: [{ group: 'team', order: 20, item: { to: kCommercialPaths.partners.to(), label: 'nav.partners', icon: 'handshake', permission: 'partner:view' } }],
};
