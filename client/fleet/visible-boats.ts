// The boats list: what a PC shows, boats apart from barges, the type's text key.

/** The boats visible on this PC: only the bound boat for crews of a PC bound to one. */
export function visibleBoats<T extends { id: string }>(boats: readonly T[], boundBoatId: string | null, ownerOrAdmin: boolean): T[] {
  if (!boundBoatId || ownerOrAdmin) return [...boats];
  return boats.filter((b) => b.id === boundBoatId);
}

export function splitFleet<T extends { boat_type: string }>(boats: readonly T[]): { boats: T[]; barges: T[] } {
  return { boats: boats.filter((b) => b.boat_type !== 'barge'), barges: boats.filter((b) => b.boat_type === 'barge') };
}

/** The type's label key ("special" reads as "other"). */
export function boatTypeKey(type: string | null | undefined): string {
  const known = ['automoteur', 'automoteur_pousseur', 'pousseur', 'barge', 'remorqueur', 'passenger', 'tanker', 'other'];
  return `fleet.type.${type && known.includes(type) ? type : 'other'}`;
}
