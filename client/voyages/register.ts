// The voyage pages in the application: routes (the voyage's own pages not built yet show their
// title), pages, navigation item, help and the shell's links.
import { needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { kVoyagesPaths } from './paths';
import { kVoyagesHelp } from './voyages-help';

export const kVoyagesManifest: Manifest = {
  name: 'voyages',
  routes: [
    shellRoute(kVoyagesPaths.voyages, 'VoyagesListPage', needs('voyage:view')),
    shellRoute(kVoyagesPaths.itinerary, 'VoyageRouteEditorPage', needs('voyage:view')),
    shellRoute(kVoyagesPaths.stats, 'VoyageStatsPage', needs('voyage:view')),
    shellRoute(kVoyagesPaths.photos, 'VoyagePhotosPage', needs('voyage:view')),
    shellRoute(kVoyagesPaths.documents, 'VoyageDocumentsPage', needs('voyage:view')),
    shellRoute(kVoyagesPaths.conditions, 'VoyageConditionsPage', needs('voyage:view')),
  ],
  pages: {
    VoyagesListPage: () => import('./voyages-list-page'),
    VoyageRouteEditorPage: () => import('./voyage-route-editor-page'),
  },
  nav: [{ group: 'main', order: 90, item: { to: kVoyagesPaths.voyages.to(), label: 'nav.voyages', icon: 'ship', permission: 'voyage:view' } }],
  help: kVoyagesHelp,
  links: { voyages: kVoyagesPaths.voyages.to(), voyage: (id) => kVoyagesPaths.voyage.to({ id }) },
};
