// Who manages the crew sessions here: a base role among the managers' with "voyage_event:create".
import { useCan, useSession } from '../core/session/session';
import { managesCrew } from './crew-types';

export function useManagesCrew(): boolean {
  const role = useSession((s) => s.user?.role ?? null);
  return managesCrew(role, useCan('voyage_event:create'));
}
