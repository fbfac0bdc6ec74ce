// The fleet pages in the application: routes, pages, navigation item, help and the shell's link.
import { needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { kFleetHelp } from './fleet-help';
import { kFleetPaths } from './paths';

export const kFleetManifest: Manifest = {
  name: 'fleet',
  routes: [
    shellRoute(kFleetPaths.boats, 'BoatsListPage', needs('boat:view')),
    shellRoute(kFleetPaths.boat, 'BoatDetailPage', needs('boat:view')),
    shellRoute(kFleetPaths.boatEquipments, 'BoatEquipmentsPage', needs('boat:view')),
  ],
  pages: {
    BoatsListPage: () => import('./boats-list-page'),
    BoatDetailPage: () => import('./boat-detail-page'),
    BoatEquipmentsPage: () => import('./boat-equipments-page'),
  },
  nav: [{ group: 'main', order: 130, item: { to: kFleetPaths.boats.to(), label: 'nav.boats', icon: 'anchor', permission: 'boat:view' } }],
  help: kFleetHelp,
  links: { boats: kFleetPaths.boats.to() },
};
