// Overlays other subsystems add to the voyage map (traffic, gauges …), each with its switch in
// the layer menu, saved in the map preferences under its own name. Registered once at start from
// the subsystem's own module; the map draws them after its own layers.
import type { Map as MapLibreMap } from 'maplibre-gl';
import type { MapLibrary } from './map-library';

export interface MapOverlayContext {
  voyageId: string;
  library: MapLibrary;
}

export interface DrawnOverlay {
  /** The switch of the layer menu changed. */
  setEnabled(enabled: boolean): void;
  remove(): void;
}

export interface VoyageMapOverlay {
  id: string;
  /** A switch in the layer menu: its label (a translation key) and its preference's default. */
  menu?: { label: string; defaultOn: boolean };
  draw(map: MapLibreMap, context: MapOverlayContext, enabled: boolean): DrawnOverlay;
}

const overlays: VoyageMapOverlay[] = [];

export function registerVoyageMapOverlay(overlay: VoyageMapOverlay): void {
  if (overlays.some((o) => o.id === overlay.id)) throw new Error(`map overlay ${overlay.id} given twice`);
  overlays.push(overlay);
}

export function voyageMapOverlays(): readonly VoyageMapOverlay[] {
  return overlays;
}
