// The voyage screen's records as the service answers them.

export interface ProgressLock {
  /** In the events' id space: the reference lock's id, else "planned-lock:<planned lock id>". */
  id: string;
  /** The planned lock of the itinerary this row is. */
  planned_lock_id?: string | null;
  name: string;
  waterway?: string | null;
  passed: boolean;
  passed_at?: string | null;
  euris_isrs?: string | null;
  segment_index?: number | null;
  chambers?: { length_m?: number | null; width_m?: number | null }[] | null;
  length_max_m?: number | null;
  width_max_m?: number | null;
}

export interface LockProgress {
  locks: ProgressLock[];
  counters?: { passed: number; expected_total: number; remaining: number } | null;
  distance_km?: number | null;
  duration_minutes?: number | null;
}

export interface VoyageProgress {
  progress?: {
    distance_traveled_km?: number | null;
    distance_remaining_km?: number | null;
    next_lock_name?: string | null;
    last_latitude?: number | null;
    last_longitude?: number | null;
  } | null;
  speed?: { avg_kmh?: number | null; max_kmh?: number | null } | null;
  next_lock_distance_km?: number | null;
  navigated_km?: number | null;
}

export interface RouteCheck {
  checked: boolean;
  ok?: boolean;
  engine?: string | null;
  route?: { distance_km?: number | null; locks_count?: number | null } | null;
  dimensions?: { length_m?: number | null; beam_m?: number | null; draft_m?: number | null } | null;
  error_message?: string | null;
}

export type BridgeVerdict = 'ok' | 'lower' | 'tight' | 'blocked' | 'unknown';

export interface NextBridge {
  lowest_bridge?: { name: string; clearance_cm: number; margin_cm?: number | null; verdict: BridgeVerdict } | null;
}

export interface NoticeItem {
  headerId: string;
  sectionId?: string | null;
  number?: string | null;
  title?: string | null;
  countryCode?: string | null;
  country?: string | null;
  fairways?: string[] | null;
  dateStart?: string | null;
  dateEnd?: string | null;
}

export interface Notices {
  enabled: boolean;
  status?: 'open' | 'restricted' | 'blocked';
  fairways?: string[] | null;
  items?: NoticeItem[] | null;
}

export interface TrackingLinkInfo {
  has_link: boolean;
  revoked_at?: string | null;
  email?: string | null;
  last_shared_at?: string | null;
  access_count?: number | null;
  last_access_at?: string | null;
}

export interface TrackingLinkAnswer {
  email_sent: boolean;
  sent_to?: string | null;
  email_error?: string | null;
  tracking_url: string;
  expires_at?: string | null;
  /** "Mettre à jour aussi la fiche du destinataire": whether the charterer's record took the address, else why not. */
  partner_updated?: boolean;
  partner_name?: string | null;
  partner_reason?: 'forbidden' | 'no_charterer' | 'no_single_partner' | null;
  partner_message?: string | null;
}
