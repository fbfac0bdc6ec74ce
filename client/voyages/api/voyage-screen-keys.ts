// Keys of voyage reads made by screens this client does not have yet (the map, the progress,
// the route check, the lock progress, the ERI obligation). The writes already refresh them so
// that those screens stay right when they arrive; each moves to its endpoint file then.
export const mapKey = (voyageId: string) => ['voyage-map', voyageId] as const;
export const progressKey = (voyageId: string) => ['voyage-progress', voyageId] as const;
export const routeCheckKey = (voyageId: string) => ['voyage-route-check', voyageId] as const;
export const lockProgressKey = (voyageId: string) => ['voyage-lock-progress', voyageId] as const;
export const eriObligationKey = (voyageId: string) => ['voyage-eri-obligation', voyageId] as const;
