// The crew hours' paths.
import { routePath } from '../core/shell/route-path';

export const kCrewPaths = {
  teamTime: routePath('/armateur/equipe-temps'),
  workTime: routePath('/armateur/analytics/temps-travail'),
} as const;
