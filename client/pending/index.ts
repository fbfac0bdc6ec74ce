// What other parts may use of the pages not built yet: their paths, to link to them.
export { kPendingPaths } from './paths';
