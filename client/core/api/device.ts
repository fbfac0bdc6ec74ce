// Installation identity sent with every service call: the platform name and a device identifier.
import { isDesktopHost } from '../host/bridge';
import { localStore } from '../storage';
import { hasNativeUuid } from '../uuid';

export const kDeviceIdKey = 'halovarde_device_id';

export type PlatformName = 'windows' | 'web' | 'tablet' | 'phone';

/** "windows" inside the desktop host, otherwise "web". */
export function platformName(): PlatformName {
  return isDesktopHost() ? 'windows' : 'web';
}

function newDeviceId(): string {
  if (hasNativeUuid()) return crypto.randomUUID();
  return `dev-${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;
}

/**
 * Reads or creates the identifier under "halovarde_device_id". Answers "unknown" and stores
 * nothing when local storage cannot be used.
 */
export function loadDeviceId(store: Storage | null = localStore()): string {
  if (!store) return 'unknown';
  try {
    const existing = store.getItem(kDeviceIdKey);
    if (existing) return existing;
    const created = newDeviceId();
    store.setItem(kDeviceIdKey, created);
    return created;
  } catch {
    return 'unknown';
  }
}

let deviceId: string | null = null;

/** The device identifier, read once per page. */
export function getDeviceId(): string {
  deviceId ??= loadDeviceId();
  return deviceId;
}
