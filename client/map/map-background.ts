// The background of every map: the OpenStreetMap standard tiles, and the satellite imagery shown
// instead when asked for (the imagery service puts the row before the column).
import type { StyleSpecification } from 'maplibre-gl';

export const kOsmTiles = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
export const kSatelliteTiles = 'https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}';
export const kOsmLayerId = 'osm-tiles';
export const kSatelliteLayerId = 'sat-tiles';

export function backgroundStyle(satellite: boolean): StyleSpecification {
  const visibility = (on: boolean) => (on ? 'visible' : 'none');
  return {
    version: 8,
    sources: {
      osm: { type: 'raster', tiles: [kOsmTiles], tileSize: 256, maxzoom: 19, attribution: '© OpenStreetMap contributors' },
      satellite: { type: 'raster', tiles: [kSatelliteTiles], tileSize: 256, maxzoom: 19, attribution: '© Esri, Maxar, Earthstar Geographics' },
    },
    layers: [
      { id: kOsmLayerId, type: 'raster', source: 'osm', layout: { visibility: visibility(!satellite) } },
      { id: kSatelliteLayerId, type: 'raster', source: 'satellite', layout: { visibility: visibility(satellite) } },
    ],
  };
}
