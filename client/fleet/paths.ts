// The paths of the fleet pages.
import { routePath } from '../core/shell/route-path';

export const kFleetPaths = {
  boats: routePath('/armateur/bateaux'),
  boat: routePath('/armateur/bateaux/:id'),
  boatEquipments: routePath('/armateur/bateaux/:id/equipements'),
} as const;
