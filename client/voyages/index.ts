// What other subsystems may use of the voyages: the voyage record, the voyage running on a boat,
// the voyage pages' paths, and the flows other screens offer on a voyage (start and end, the
// form, a duplicate, a planned lock's replacement).
export { activeVoyageQueryOptions, kActiveVoyageKey, useActiveVoyage, type ActiveVoyage } from './api/get-active-voyage';
export { kVoyagesKey } from './api/get-voyages';
export { kVoyagesPaths } from './paths';
export type { PlannedLock, Voyage, VoyageEvent, VoyageStatus, VoyageStop } from './voyage-types';
export { canEndVoyage, deriveVoyageState, hasCargoAboard, type VoyageState } from './voyage-state';
export { voyageQueryOptions, useVoyage } from './api/get-voyage';
export { voyageEventsQueryOptions } from './api/get-voyage-events';
export { stopsQueryOptions, useStops } from './api/get-stops';
export { hydrometeoQueryOptions } from './api/get-hydrometeo';
export { useVoyageActions } from './use-voyage-actions';
export { lockProgressKey, progressKey, routeCheckKey } from './api/voyage-screen-keys';
export { VoyageFormModal } from './voyage-form-modal';
export { PortAutocomplete } from './port-autocomplete';
export { isReplaceableLock } from './lock-replacement';
export { ReplaceLockAction } from './replace-lock-modal';
export { duplicateVoyage } from './api/duplicate-voyage';
