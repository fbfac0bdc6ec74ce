// The crew sessions' records as the service answers them.

export interface CrewMember {
  user_id: string;
  first_name: string | null;
  last_name: string | null;
  email: string | null;
  joined_at: string | null;
  left_at: string | null;
  replaced_by_user_id: string | null;
}

export interface CrewPause {
  id: string;
  member_user_id: string | null;
  started_at: string;
  ended_at: string | null;
  reason: string | null;
}

export interface CrewSession {
  id: string;
  started_at: string;
  ended_at: string | null;
  end_reason: string | null;
  captain_user_id: string | null;
  start_location_name: string | null;
  end_location_name: string | null;
  members: CrewMember[];
  pauses?: CrewPause[];
}

export interface EligibleMember {
  id: string;
  first_name: string | null;
  last_name: string | null;
  email: string | null;
  roles?: { name: string }[];
}

export type ResumeMode = 'resume' | 'new' | 'ask';

export interface OpeningBody {
  member_user_ids: string[];
  captain_user_id: string;
  start_location_name: string | null;
  start_latitude: null;
  start_longitude: null;
  started_at?: string;
  resume_mode?: ResumeMode;
}

export interface ClosingBody {
  end_location_name?: string;
  end_latitude?: number;
  end_longitude?: number;
  ended_at?: string;
}

/** A person named by first and last name, else by e-mail; null when neither is known. */
export function personName(person: { first_name?: string | null; last_name?: string | null; email?: string | null } | null | undefined): string | null {
  if (!person) return null;
  const name = [person.first_name, person.last_name].map((part) => (part ?? '').trim()).filter(Boolean).join(' ');
  return name || person.email?.trim() || null;
}

/** The base roles that manage crew sessions, with the permission "voyage_event:create". */
export const kCrewManagerRoles: readonly string[] = ['org_owner', 'org_admin', 'manager', 'capitaine'];

export function managesCrew(role: string | null | undefined, canRecordEvents: boolean): boolean {
  return canRecordEvents && !!role && kCrewManagerRoles.includes(role);
}
