// The map preferences, one JSON object of booleans in local storage "halovarde-map-prefs": a key
// that is absent or not a boolean takes its default, unreadable JSON gives every default. Other
// booleans are kept (the switches of overlays other subsystems add). Saved at once on every change.
import { readJson, writeItem } from '../core/storage';

export const kMapPrefsKey = 'halovarde-map-prefs';

export const kMapPrefDefaults = {
  ienc: true,
  pk: true,
  bridges: true,
  satellite: false,
  gauges: false,
  view3d: false,
  follow: false,
  volumes: false,
  relief: false,
} as const;

export type MapPrefName = keyof typeof kMapPrefDefaults;
export type MapPrefs = Record<MapPrefName, boolean> & Record<string, boolean>;

/** The preferences from a stored value (already parsed JSON, or null). */
export function parseMapPrefs(stored: unknown): MapPrefs {
  const prefs: MapPrefs = { ...kMapPrefDefaults };
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return prefs;
  for (const [name, value] of Object.entries(stored as Record<string, unknown>)) {
    if (typeof value === 'boolean') prefs[name] = value;
  }
  return prefs;
}

export function readMapPrefs(): MapPrefs {
  return parseMapPrefs(readJson(kMapPrefsKey));
}

/** Saves the preferences with one switched; answers the new set. */
export function saveMapPref(prefs: MapPrefs, name: string, value: boolean): MapPrefs {
  const next = { ...prefs, [name]: value };
  writeItem(kMapPrefsKey, JSON.stringify(next));
  return next;
}
