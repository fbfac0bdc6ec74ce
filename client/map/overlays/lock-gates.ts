// The lock gates drawn on the voyage map: for each lock with both gates mapped, the axis from gate
// A to gate B and, at each gate, a door 24 m long (12 m each side) at right angles to the axis, in
// a local flat approximation around gate A. The names of the other locks are listed as missing.

export interface GatePoint {
  lat: number;
  lng: number;
}

export interface LockGates {
  name: string;
  has_gates: boolean;
  gate_a?: GatePoint | null;
  gate_b?: GatePoint | null;
}

export type LngLat = [number, number];

export const kMetresPerDegreeLng = 111_320;
export const kMetresPerDegreeLat = 110_540;
const kHalfDoorMetres = 12;

export interface GateLines {
  axes: LngLat[][];
  doors: LngLat[][];
  /** Locks whose gates are not mapped, in the answer's order. */
  missing: string[];
}

function hasBothGates(lock: LockGates): lock is LockGates & { gate_a: GatePoint; gate_b: GatePoint } {
  return lock.has_gates && !!lock.gate_a && !!lock.gate_b;
}

export function gateLines(locks: readonly LockGates[]): GateLines {
  const lines: GateLines = { axes: [], doors: [], missing: [] };
  for (const lock of locks) {
    if (!hasBothGates(lock)) {
      lines.missing.push(lock.name);
      continue;
    }
    const { gate_a: a, gate_b: b } = lock;
    const perLng = kMetresPerDegreeLng * Math.cos((a.lat * Math.PI) / 180);
    // The axis in metres east and north of gate A.
    const dx = (b.lng - a.lng) * perLng;
    const dy = (b.lat - a.lat) * kMetresPerDegreeLat;
    const length = Math.hypot(dx, dy);
    lines.axes.push([[a.lng, a.lat], [b.lng, b.lat]]);
    if (length === 0 || perLng === 0) continue;
    // The unit normal to the axis, scaled to half a door, back in degrees.
    const offsetLng = ((-dy / length) * kHalfDoorMetres) / perLng;
    const offsetLat = ((dx / length) * kHalfDoorMetres) / kMetresPerDegreeLat;
    for (const gate of [a, b]) {
      lines.doors.push([
        [gate.lng - offsetLng, gate.lat - offsetLat],
        [gate.lng + offsetLng, gate.lat + offsetLat],
      ]);
    }
  }
  return lines;
}
