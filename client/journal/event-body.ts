// What the capture dialog posts for one event: the write body built from the dialog's fields.

export const kCompleteLoadingMarker = '[Chargement complet]';
export const kPartialUnloadingMarker = '[Déchargement partiel]';

const kUuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
export const isUuid = (value: string | null | undefined) => kUuid.test(value ?? '');

export const kLockEvents = new Set(['lock_in', 'lock_out', 'lock_passage']);
export const kCargoEvents = new Set(['loading', 'loading_end', 'unloading', 'unloading_end']);
export const isUnloadingEvent = (type: string) => type === 'unloading' || type === 'unloading_end';

/** A typed number (decimal comma read as a point) when finite and not negative, else null. */
export function readNumber(text: string | null | undefined): number | null {
  const trimmed = (text ?? '').trim().replace(',', '.');
  if (!trimmed) return null;
  const n = Number(trimmed);
  return Number.isFinite(n) && n >= 0 ? n : null;
}

/** A typed decimal as the exact decimal string the service keeps, or null. */
export function readDecimal(text: string | null | undefined): string | null {
  const n = readNumber(text);
  return n === null ? null : (text ?? '').trim().replace(',', '.');
}

export interface CargoFields {
  tons: string;
  boxes: string;
  dangerous: string;
  /** '' while "À préciser…", else 0 to 3. */
  cones: string;
  stopId: string | null;
  /** Whether the convoy unit was asked; the barge is sent only then (null: the boat's own hold). */
  unitShown: boolean;
  bargeId: string | null;
}

export interface MooringFields {
  reason: string;
  location: string;
  engineHours: string;
  readings: { engineId: string; value: string }[];
  tankLevel: string;
}

export interface CaptureFields {
  id: string;
  eventType: string;
  eventAt: string;
  note: string;
  waitMinutes?: string;
  fuelLiters?: string;
  cargo?: CargoFields;
  incident?: { type: string; party: string };
  mooring?: MooringFields;
  lock?: { id: string; name: string } | null;
  pilotName?: string;
  /** The completion question of a loading or unloading end. */
  complete?: boolean;
  photoUrls?: string[];
  wasAutoDetected?: boolean;
}

function describe(fields: CaptureFields, lockName: string | null): string {
  const note = fields.note.trim();
  if (fields.eventType === 'pilot_in') return (fields.pilotName ?? '').trim();
  if (lockName) return note ? `${lockName} — ${note}` : lockName;
  const marker =
    fields.eventType === 'loading_end' && fields.complete ? kCompleteLoadingMarker
      : fields.eventType === 'unloading_end' && fields.complete === false ? kPartialUnloadingMarker
        : '';
  if (marker) return note ? `${marker} · ${note}` : marker;
  return note;
}

function cargoBody(cargo: CargoFields): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  const tons = readDecimal(cargo.tons);
  const boxes = readNumber(cargo.boxes);
  if (tons !== null) body.cargoWeightTons = tons;
  if (boxes !== null) {
    body.containerCount = Math.round(boxes);
    const dangerous = readNumber(cargo.dangerous);
    if (dangerous !== null) body.containerCountDangerous = Math.round(dangerous);
    if (cargo.cones !== '') body.hazardCones = Number(cargo.cones);
  }
  body.voyageStopId = cargo.stopId || null;
  if (cargo.unitShown) body.voyageBargeId = cargo.bargeId || null;
  return body;
}

/** The per-engine readings to send: finite values at or above 0, a decimal comma read as a point. */
export function engineReadingsBody(readings: readonly { engineId: string; value: string }[]): { boat_engine_id: string; hours: number }[] {
  return readings.flatMap((r) => {
    const hours = readNumber(r.value);
    return hours === null ? [] : [{ boat_engine_id: r.engineId, hours }];
  });
}

function mooringBody(mooring: MooringFields): Record<string, unknown> {
  const readings = engineReadingsBody(mooring.readings);
  return {
    mooringReason: mooring.reason,
    mooringLocation: mooring.location.trim(),
    engineHours: readNumber(mooring.engineHours),
    ...(readings.length ? { engineReadings: readings } : {}),
    fuelTankLevelLiters: readNumber(mooring.tankLevel),
  };
}

/** The create body: the fields the event's type carries, the lock, the markers and the photos. */
export function buildEventBody(fields: CaptureFields): Record<string, unknown> {
  const type = fields.eventType;
  const body: Record<string, unknown> = { id: fields.id, eventType: type, eventAt: fields.eventAt };
  let lockName: string | null = null;
  if (kLockEvents.has(type) && fields.lock) {
    if (isUuid(fields.lock.id)) body.lockId = fields.lock.id;
    else lockName = fields.lock.name;
  }
  if (type === 'wait') {
    const minutes = readNumber(fields.waitMinutes);
    if (minutes !== null) body.waitMinutes = Math.round(minutes);
  }
  if (type === 'fuel') {
    const litres = readDecimal(fields.fuelLiters);
    if (litres !== null) body.fuelLiters = litres;
  }
  if (kCargoEvents.has(type) && fields.cargo) Object.assign(body, cargoBody(fields.cargo));
  if (type === 'incident' && fields.incident) {
    body.incidentType = fields.incident.type.trim();
    if (fields.incident.party) body.incidentParty = fields.incident.party;
  }
  if (type === 'mooring' && fields.mooring) Object.assign(body, mooringBody(fields.mooring));
  const description = describe(fields, lockName);
  if (description) body.description = description;
  if (fields.photoUrls?.length) body.photoUrls = fields.photoUrls;
  if (fields.wasAutoDetected) body.wasAutoDetected = true;
  return body;
}

export interface EditFields {
  eventAt: string;
  note: string;
  tons: string;
  boxes: string;
  waitMinutes: string;
  fuelLiters: string;
  incidentType: string;
  incidentParty: string;
  mooringReason: string;
  mooringLocation: string;
  engineHours: string;
  tankLevel: string;
  /** The other engines' hour-meters, when their fields were shown (a start, an end, a mooring). */
  readings?: { engineId: string; value: string }[];
  photoUrls: string[];
}

const kStartEnd = new Set(['voyage_start', 'voyage_end']);
const textOrNull = (text: string) => text.trim() || null;

/** What an edited description keeps of the original: its marker or its lock name. */
export function descriptionHead(eventType: string, description: string | null | undefined, lockId: string | null | undefined): string | null {
  const text = description ?? '';
  for (const marker of [kCompleteLoadingMarker, kPartialUnloadingMarker]) if (text.startsWith(marker)) return marker;
  if (kLockEvents.has(eventType) && !lockId && text) {
    const at = text.indexOf(' — ');
    return at < 0 ? text : text.slice(0, at);
  }
  return null;
}

/** The edit body: the instant, the type's fields (empty ones as null), the note and the photos. */
export function buildEditBody(
  original: { event_type: string; description?: string | null; lock_id?: string | null },
  fields: EditFields,
): Record<string, unknown> {
  const type = original.event_type;
  const body: Record<string, unknown> = { eventAt: fields.eventAt, photoUrls: fields.photoUrls };
  if (kStartEnd.has(type) || type === 'mooring') {
    body.engineHours = readNumber(fields.engineHours);
    body.fuelTankLevelLiters = readNumber(fields.tankLevel);
    if (fields.readings) body.engineReadings = engineReadingsBody(fields.readings);
  }
  if (kStartEnd.has(type)) return body;
  if (kCargoEvents.has(type)) {
    body.cargoWeightTons = readDecimal(fields.tons);
    const boxes = readNumber(fields.boxes);
    body.containerCount = boxes === null ? null : Math.round(boxes);
  }
  if (type === 'wait') {
    const minutes = readNumber(fields.waitMinutes);
    body.waitMinutes = minutes === null ? null : Math.round(minutes);
  }
  if (type === 'fuel') body.fuelLiters = readDecimal(fields.fuelLiters);
  if (type === 'incident') {
    body.incidentType = textOrNull(fields.incidentType);
    body.incidentParty = fields.incidentParty || null;
  }
  if (type === 'mooring') {
    body.mooringReason = fields.mooringReason || null;
    body.mooringLocation = textOrNull(fields.mooringLocation);
  }
  const head = descriptionHead(type, original.description, original.lock_id);
  const note = fields.note.trim();
  const separator = head && (head === kCompleteLoadingMarker || head === kPartialUnloadingMarker) ? ' · ' : ' — ';
  body.description = head ? (note ? `${head}${separator}${note}` : head) : note || null;
  return body;
}
