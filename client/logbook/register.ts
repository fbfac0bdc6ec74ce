// The regulatory logbook in the application: its page, navigation item and help.
import { needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { kLogbookHelp } from './logbook-help';
import { kLogbookPaths } from './paths';

export const kLogbookManifest: Manifest = {
  name: 'logbook',
  routes: [shellRoute(kLogbookPaths.days, 'LogbookRegulatoryPage', needs('logbook_regulatory:view'))],
  pages: { LogbookRegulatoryPage: () => import('./logbook-page') },
  nav: [{ group: 'main', order: 120, item: { to: kLogbookPaths.days.to(), label: 'nav.logbook', icon: 'book', permission: 'logbook_regulatory:view' } }],
  help: kLogbookHelp,
};
