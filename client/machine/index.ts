// What other subsystems may use of this PC's machine: the boat the PC is bound to.
export { boundBoatQueryOptions, useBoundBoatId, type BoundBoat } from './api/get-bound-boat';
