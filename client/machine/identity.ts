// The machine identity: which boat this PC belongs to, whoever signs in. Inside the desktop host
// it lives in the key-value store file "machine.json" under "device"; a plain browser has none.
// Older installations kept it per user ("byUser") or as a single record ("identity"); loading
// moves the first usable one of those to "device".
import { hostStore, isDesktopHost } from '../core/host/bridge';

export interface MachineIdentity {
  boatId: string | null;
  boatName: string | null;
  serialPort: string | null;
  serialBaudRate: number | null;
  updatedAt: string | null;
}

export const kIdentityFile = 'machine.json';
export const kDeviceKey = 'device';
export const kByUserKey = 'byUser';
export const kLegacyKey = 'identity';

/** Serial speeds offered for the port, in bauds. */
export const kBaudRates = [4800, 9600, 19200, 38400, 115200, 250000] as const;
export const kDefaultBaudRate = 4800;

export function emptyIdentity(): MachineIdentity {
  return { boatId: null, boatName: null, serialPort: null, serialBaudRate: null, updatedAt: null };
}

/** The key-value operations the identity needs; every write is saved at once. */
export interface IdentityStorage {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
}

export function hostIdentityStorage(): IdentityStorage {
  return {
    get: (key) => hostStore.get(kIdentityFile, key),
    set: (key, value) => hostStore.set(kIdentityFile, key, value),
    delete: (key) => hostStore.delete(kIdentityFile, key),
  };
}

/** Where the identity can be kept: only inside the desktop host in this program. */
export function identitySupported(): boolean {
  return isDesktopHost();
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A stored record merged over the empty one; fields of the wrong type count as absent. */
export function normalizeIdentity(raw: unknown): MachineIdentity {
  const out = emptyIdentity();
  if (!isRecord(raw)) return out;
  const text = (key: keyof MachineIdentity) => (typeof raw[key] === 'string' && raw[key] !== '' ? (raw[key] as string) : null);
  out.boatId = text('boatId');
  out.boatName = text('boatName');
  out.serialPort = text('serialPort');
  out.updatedAt = text('updatedAt');
  out.serialBaudRate = typeof raw.serialBaudRate === 'number' && Number.isFinite(raw.serialBaudRate) ? raw.serialBaudRate : null;
  return out;
}

const usable = (identity: MachineIdentity) => identity.boatId !== null || identity.serialPort !== null;

/** The older per-user map's entry: the user's own, else the first one naming a boat. */
function fromUserMap(map: unknown, userId: string): MachineIdentity | null {
  if (!isRecord(map)) return null;
  if (Object.hasOwn(map, userId)) return normalizeIdentity(map[userId]);
  for (const entry of Object.values(map)) {
    const candidate = normalizeIdentity(entry);
    if (candidate.boatId !== null) return candidate;
  }
  return null;
}

export function createIdentityStore(storage: IdentityStorage) {
  async function current(): Promise<MachineIdentity> {
    return normalizeIdentity(await storage.get(kDeviceKey));
  }

  return {
    /** The PC's identity, migrating an older record to "device" the first time. */
    async loadIdentity(userId: string): Promise<MachineIdentity> {
      const device = await storage.get(kDeviceKey);
      if (device !== null && device !== undefined) return normalizeIdentity(device);
      const perUser = fromUserMap(await storage.get(kByUserKey), userId);
      if (perUser && usable(perUser)) {
        await storage.set(kDeviceKey, perUser);
        return perUser;
      }
      const legacy = normalizeIdentity(await storage.get(kLegacyKey));
      if (usable(legacy)) {
        await storage.set(kDeviceKey, legacy);
        await storage.delete(kLegacyKey);
        return legacy;
      }
      return emptyIdentity();
    },

    /** Merges the changes into the stored record, stamps it and stores it. */
    async saveIdentity(changes: Partial<Omit<MachineIdentity, 'updatedAt'>>, now: Date = new Date()): Promise<MachineIdentity> {
      const next: MachineIdentity = { ...(await current()), ...changes, updatedAt: now.toISOString() };
      await storage.set(kDeviceKey, next);
      return next;
    },

    /** Removes the older keys and stores the empty record (stamped). */
    async clearIdentity(now: Date = new Date()): Promise<MachineIdentity> {
      await storage.delete(kByUserKey);
      await storage.delete(kLegacyKey);
      const next: MachineIdentity = { ...emptyIdentity(), updatedAt: now.toISOString() };
      await storage.set(kDeviceKey, next);
      return next;
    },
  };
}

export type IdentityStore = ReturnType<typeof createIdentityStore>;
