// What other subsystems may use of the maps: overlays (with their layer-menu switch) added to the
// voyage map, the map preferences, and the rules they share (bridge verdicts, the flat
// approximation of lock gates, the chart country). Nothing here loads the renderer: it comes with
// the map page.
export { registerVoyageMapOverlay, type DrawnOverlay, type MapOverlayContext, type VoyageMapOverlay } from './map-overlays';
export type { MapLibrary } from './map-library';
export { kMapPrefDefaults, kMapPrefsKey, readMapPrefs, type MapPrefs } from './map-prefs';
export { bridgeVerdict, type AirDraught, type Bridge, type BridgeVerdict } from './overlays/bridge-verdict';
export { kMetresPerDegreeLat, kMetresPerDegreeLng } from './overlays/lock-gates';
export { chartCountry, kChartCountries, type ChartCountry } from './chart/chart-country';
export { haversineMetres } from './chart/depth-under-boat';
