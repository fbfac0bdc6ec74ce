// The regulatory logbook's records as the service answers them.

export interface MinuteRange {
  from_min: number;
  to_min: number;
}

export interface LogbookCrewMember {
  id: string;
  user_id: string | null;
  crew_name: string | null;
  crew_function: string;
  qualification?: string | null;
  service_book_number?: string | null;
  work_minutes: number | null;
  rest_minutes: number | null;
  navigation_minutes?: number | null;
  rest_periods?: MinuteRange[] | null;
  work_start?: string | null;
  work_end?: string | null;
  boarded_at?: string | null;
  left_at?: string | null;
  is_live?: boolean;
  notes?: string | null;
}

export interface LogbookDay {
  id: string;
  entry_date: string;
  operating_mode: string | null;
  navigation_minutes: number | null;
  cargo_minutes: number | null;
  is_signed: boolean;
  is_in_progress: boolean;
  violations: { message: string }[];
  crew: LogbookCrewMember[];
}

export interface OperatingMode {
  code: string;
  label: string;
  description: string;
}

export interface OrgCrewMember {
  id: string;
  first_name: string | null;
  last_name: string | null;
}

export const kCrewFunctions = [
  'conducteur', 'timonier', 'maitre_matelot', 'matelot', 'matelot_leger', 'homme_de_pont', 'mecanicien', 'apprenti', 'autre',
] as const;
