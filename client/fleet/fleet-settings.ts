// Fixed settings of the fleet screens.

/** The operator's address boat owners grant EuRIS inspection rights to (position fallback). */
export const kEurisContactEmail = 'euris@halovarde.fr';
