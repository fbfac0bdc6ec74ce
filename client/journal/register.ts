// The voyage screen in the application: its route (the voyage's own path), its page, its help and
// the live channel's voyage messages reaching the cache.
import { needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { kVoyagesPaths } from '../voyages';
import { kJournalHelp } from './journal-help';
import { VoyageLiveUpdates } from './voyage-live-updates';

export const kJournalManifest: Manifest = {
  name: 'journal',
  routes: [shellRoute(kVoyagesPaths.voyage, 'BatelierVoyageDetailPage', needs('voyage:view'))],
  pages: { BatelierVoyageDetailPage: () => import('./voyage-detail-page') },
  help: kJournalHelp,
  overlays: { voyageLiveUpdates: VoyageLiveUpdates },
};
