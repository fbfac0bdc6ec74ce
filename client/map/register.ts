// The maps in the application: the voyage map's route, page and help.
import { needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { kVoyagesPaths } from '../voyages';
import { kMapHelp } from './map-help';

export const kMapManifest: Manifest = {
  name: 'map',
  routes: [shellRoute(kVoyagesPaths.map, 'VoyageMapPage', needs('voyage:view'), { remountOn: 'id' })],
  pages: { VoyageMapPage: () => import('./voyage-map-page') },
  help: kMapHelp,
};
