// Keys of voyage reads that other screens make (the voyage screen's progress, route check and
// lock progress; the map and the ERI obligation still to come). The voyage writes refresh them,
// and the screens' endpoint files read them from here, so each is written once.
export const mapKey = (voyageId: string) => ['voyage-map', voyageId] as const;
export const progressKey = (voyageId: string) => ['voyage-progress', voyageId] as const;
export const routeCheckKey = (voyageId: string) => ['voyage-route-check', voyageId] as const;
export const lockProgressKey = (voyageId: string) => ['voyage-lock-progress', voyageId] as const;
export const eriObligationKey = (voyageId: string) => ['voyage-eri-obligation', voyageId] as const;
