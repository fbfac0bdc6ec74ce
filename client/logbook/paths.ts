// The regulatory logbook's path.
import { routePath } from '../core/shell/route-path';

export const kLogbookPaths = {
  days: routePath('/armateur/livre-de-bord'),
} as const;
