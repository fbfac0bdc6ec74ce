// What other subsystems may use of the voyages: the voyage record and the voyage running on a boat.
export { activeVoyageQueryOptions, kActiveVoyageKey, useActiveVoyage, type ActiveVoyage } from './api/get-active-voyage';
export { kVoyagesKey } from './api/get-voyages';
export type { Voyage, VoyageStatus } from './voyage-types';
