// What other subsystems may use of the fleet: the boat records, the boats' list prefix (a read of
// /api/boats kept under it is refreshed by every boat write), the engine list and capacity tables.
export { kBoatsKey } from './api/get-boats';
export { enginesQueryOptions } from './api/get-engines';
export { kCapacityColumns, type CapacityColumn } from './capacity-at';
export type { Boat, CapacityRow, Engine } from './fleet-types';
