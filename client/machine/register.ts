// This PC in the application: the dashboard (the shell's start page) and the organisation page,
// their navigation items and help, the update banner, the device banner, the update section of
// the diagnostics page and the always-present runtime (identity, heartbeat).
import { kAccountantFirm } from '../core/shell/nav-items';
import { needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { kShellPaths } from '../core/shell/shell-paths';
import { DeviceBanner } from './device-banner';
import { DiagUpdate } from './diag-update';
import { kMachineHelp } from './machine-help';
import { MachineRuntime } from './machine-runtime';
import { kMachinePaths } from './paths';
import { UpdateBanner } from './update-banner';
import './machine.css';

export const kMachineManifest: Manifest = {
  name: 'machine',
  routes: [
    shellRoute(kShellPaths.home, 'ArmateurDashboardPage'),
    shellRoute(kMachinePaths.myOrganization, 'MyOrganizationPage', needs('organization:view')),
  ],
  pages: {
    ArmateurDashboardPage: () => import('./dashboard-page'),
    MyOrganizationPage: () => import('./organization-page'),
  },
  nav: [
    { group: 'main', order: 10, item: { to: kShellPaths.home.to(), label: 'nav.dashboard', icon: 'house', shownToAccountantFirm: true } },
    {
      group: 'organization',
      order: 10,
      item: { to: kMachinePaths.myOrganization.to(), label: 'nav.my_organization', icon: 'landmark', permission: 'organization:view', requiresOwnerOrAdmin: true, openToAllMembersOfType: kAccountantFirm, shownToAccountantFirm: true },
    },
  ],
  help: kMachineHelp,
  slots: { updateBanner: UpdateBanner, deviceBanner: DeviceBanner, diagUpdate: DiagUpdate },
  overlays: { machine: MachineRuntime },
};
