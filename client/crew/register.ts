// The crew sessions in the application: the crew hours and working-time pages, their navigation
// item and help, the dashboard's crew card and the profile's own hours.
import { needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { kCrewHelp } from './crew-help';
import { CrewSessionCard } from './crew-session-card';
import { OwnWorkTimeCard } from './own-month';
import { kCrewPaths } from './paths';
import './crew.css';

export const kCrewManifest: Manifest = {
  name: 'crew',
  routes: [
    shellRoute(kCrewPaths.teamTime, 'CrewTimeStatsPage', needs('user:view')),
    shellRoute(kCrewPaths.workTime, 'AnalyticsWorkTimePage', needs('analytics:view')),
  ],
  pages: {
    CrewTimeStatsPage: () => import('./team-time-page'),
    AnalyticsWorkTimePage: () => import('./work-time-page'),
  },
  nav: [{ group: 'stats', order: 70, item: { to: kCrewPaths.workTime.to(), label: 'nav.work_time', icon: 'timer', permission: 'analytics:view' } }],
  help: kCrewHelp,
  slots: { dashboardCrew: CrewSessionCard, profileWorkTime: OwnWorkTimeCard },
};
