// The paths of this PC's pages; the dashboard is the shell's start page (kShellPaths.home).
import { routePath } from '../core/shell/route-path';

export const kMachinePaths = {
  myOrganization: routePath('/armateur/mon-organisation'),
} as const;
