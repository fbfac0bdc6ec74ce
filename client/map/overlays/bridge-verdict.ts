// Whether the boat passes a bridge, from its clearance c, the boat's air draught a and its maximum
// m (masts or wheelhouse raised), all in centimetres:
//   a absent (or c) → "unknown"; c < a → "blocked"; m present, m > a and c < m → "lower" (passes only
//   lowered); otherwise, with r = m when m > a else a: c − r < 30 → "tight", else "ok".

export type BridgeVerdict = 'ok' | 'tight' | 'lower' | 'blocked' | 'unknown';

export interface Bridge {
  lng: number;
  lat: number;
  name?: string | null;
  /** Null when the reference does not know it. */
  clearance_cm: number | null;
}

export interface AirDraught {
  air_draught_cm?: number | null;
  air_draught_max_cm?: number | null;
}

const kTightMarginCm = 30;
export const kBridgeLabelMinZoom = 12;
export const kMaxBridgeLabels = 120;

const known = (value: number | null | undefined): value is number => typeof value === 'number' && Number.isFinite(value);

export function bridgeVerdict(clearanceCm: number | null | undefined, boat: AirDraught): BridgeVerdict {
  const a = boat.air_draught_cm;
  const m = boat.air_draught_max_cm;
  if (!known(a) || !known(clearanceCm)) return 'unknown';
  if (clearanceCm < a) return 'blocked';
  const raised = known(m) && m > a;
  if (raised && clearanceCm < m) return 'lower';
  const height = raised ? m : a;
  return clearanceCm - height < kTightMarginCm ? 'tight' : 'ok';
}

/** The colour of each verdict's dot (the labels' colours are in the page's style sheet). */
export const kVerdictDots: Record<BridgeVerdict, string> = { ok: '#16a34a', tight: '#f59e0b', lower: '#f59e0b', blocked: '#dc2626', unknown: '#6b7280' };
