// The paths of the commercial pages.
import { routePath } from '../core/shell/route-path';

export const kCommercialPaths = {
  partners: routePath('/armateur/partenaires'),
} as const;
