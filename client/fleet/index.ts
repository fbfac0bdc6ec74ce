// What other subsystems may use of the fleet: the boat records, the boats' list prefix (a read of
// /api/boats kept under it is refreshed by every boat write), the engine list and the capacity
// table's columns.
export { kBoatsKey } from './api/get-boats';
export { enginesQueryOptions } from './api/get-engines';
export type { CapacityColumn } from './capacity-at';
export type { Boat, CapacityRow } from './fleet-types';
export { boatsQueryOptions, useBoats } from './api/get-boats';
export { splitFleet } from './visible-boats';
