// What the client knows of the signed-in person and organisation (filled from GET /api/me).

export type BaseRole =
  | 'org_owner'
  | 'org_admin'
  | 'manager'
  | 'batelier'
  | 'capitaine'
  | 'timonier'
  | 'matelot'
  | 'accountant'
  | 'viewer';

export interface User {
  id: string;
  email: string;
  firstName: string;
  lastName: string;
  /** "M", "Mme" or "Mx" (empty when unknown). */
  civility: string;
  /** The base role code (see BaseRole); other codes are shown as they are. */
  role: string;
  /** The organisation's id, or "" when the answer named none. */
  organizationId: string;
}

export interface Organization {
  id: string;
  /** "cabinet_comptable" (accountant firm), "affreteur" (charterer), anything else: shipowner. */
  type: string;
  name?: string;
  default_locale?: string;
  [field: string]: unknown;
}

export interface Role {
  name?: string;
  [field: string]: unknown;
}

export type SessionEndedReason = 'session_expired' | 'session_revoked';

export interface SessionState {
  accessToken: string | null;
  user: User | null;
  organization: Organization | null;
  roles: Role[];
  permissions: ReadonlySet<string>;
  /** False until the start-up restore has finished. */
  initialized: boolean;
  loading: boolean;
  error: string | null;
  sessionEndedReason: SessionEndedReason | null;
}

/** The shape kept in local storage under "halovarde_session". */
export interface PersistedSession {
  user: User;
  organization: Organization | null;
  roles: Role[];
  permissions: string[];
}

export const kOwnerRoles: readonly string[] = ['org_owner', 'org_admin'];

export function isOwnerOrAdmin(user: Pick<User, 'role'> | null | undefined): boolean {
  return !!user && kOwnerRoles.includes(user.role);
}
