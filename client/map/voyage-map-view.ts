// The voyage map drawn by the renderer, updated in place: background, route and locks, the boat,
// the chart and its overlays (kilometre marks, bridges, lock gates), object popups and the depth
// under the boat. The page hands it data as it arrives; the view knows no query nor text.
import type { GeoJSONSource, LngLatBoundsLike, Map as MapLibreMap, Marker, Popup } from 'maplibre-gl';
import type { Message } from '../core/i18n/message';
import { createChartController, type ChartController } from './chart/chart-controller';
import type { ChartCountry } from './chart/chart-country';
import { kChartClickLayers } from './chart/chart-layers';
import { chartObjectDetails, chartPopupContent } from './chart/chart-popup';
import { depthUnderBoat, kDepthSquarePx, type Depth, type DepthArea } from './chart/depth-under-boat';
import { chartArchiveUrl, ensureChart } from './chart/page-charts';
import { backgroundStyle, kOsmLayerId, kSatelliteLayerId } from './map-background';
import type { MapLibrary } from './map-library';
import type { MapPrefs } from './map-prefs';
import { bridgeVerdict, kBridgeLabelMinZoom, kMaxBridgeLabels, kVerdictDots, type AirDraught, type Bridge } from './overlays/bridge-verdict';
import { drawnMarks, markLabels, type DistanceMark } from './overlays/distance-marks';
import { gateLines, type LockGates } from './overlays/lock-gates';
import { queryBox, type QueryBox } from './overlays/query-box';
import type { RouteMapLock } from './api/get-route-map';

export interface LngLat {
  lng: number;
  lat: number;
}

export interface VoyageMapEvents {
  /** The query box and zoom after the load and every move. */
  onView(box: QueryBox, zoom: number): void;
  onDepth(depth: Depth | null): void;
}

export interface MapTexts {
  translate(message: Message): string;
  /** The label of a bridge and its title. */
  bridgeLabel(clearanceCm: number, name: string | null | undefined): { text: string; title: string };
  lockStatus(lock: RouteMapLock): string;
  lockEta(eta: string): string;
}

/** The hook browser tests read the renderer's map through. */
export type MapContainer = HTMLDivElement & { hvMap?: MapLibreMap };

type Geometry = { type: 'Point'; coordinates: [number, number] } | { type: 'LineString'; coordinates: [number, number][] };
type Feature = { type: 'Feature'; geometry: Geometry; properties: Record<string, unknown> };
type FeatureCollection = { type: 'FeatureCollection'; features: Feature[] };
const collection = (features: Feature[]): FeatureCollection => ({ type: 'FeatureCollection', features });

export class VoyageMapView {
  readonly map: MapLibreMap;
  private readonly chart: ChartController;
  private closed = false;
  private ready = false;
  private loaded: Promise<void>;
  private position: LngLat | null = null;
  private positioned = false;
  private prefs: MapPrefs;
  private marks: DistanceMark[] = [];
  private bridges: Bridge[] = [];
  private airDraught: AirDraught = {};
  private markers: { locks: Marker[]; marks: Marker[]; bridges: Marker[]; boat: Marker | null } = { locks: [], marks: [], bridges: [], boat: null };
  private popup: Popup | null = null;

  constructor(
    private readonly library: MapLibrary,
    container: MapContainer,
    prefs: MapPrefs,
    private readonly texts: MapTexts,
    private readonly events: VoyageMapEvents,
  ) {
    this.prefs = { ...prefs };
    this.map = new library.Map({ container, style: backgroundStyle(prefs.satellite), center: [2.5, 48.8], zoom: 6, attributionControl: { compact: true } });
    this.map.addControl(new library.NavigationControl(), 'top-right');
    container.hvMap = this.map;
    this.chart = createChartController(this.map, { visible: prefs.ienc, satellite: prefs.satellite }, { ensureChart, archiveUrl: chartArchiveUrl, closed: () => this.closed });
    this.loaded = new Promise((resolve) => this.map.once('load', () => resolve()));
    void this.loaded.then(() => this.afterLoad());
  }

  private afterLoad(): void {
    this.ready = true;
    const view = () => {
      const bounds = this.map.getBounds();
      const centre = this.map.getCenter();
      this.events.onView(queryBox({ west: bounds.getWest(), south: bounds.getSouth(), east: bounds.getEast(), north: bounds.getNorth(), centre }), this.map.getZoom());
      this.drawLabels();
    };
    view();
    this.map.on('moveend', view);
    this.map.on('idle', () => this.measureDepth());
    this.map.on('click', (event) => this.openObject(event.point, event.lngLat));
    for (const id of kChartClickLayers) {
      this.map.on('mouseenter', id, () => (this.map.getCanvas().style.cursor = 'pointer'));
      this.map.on('mouseleave', id, () => (this.map.getCanvas().style.cursor = ''));
    }
  }

  remove(): void {
    this.closed = true;
    this.map.remove();
  }

  async showChart(country: ChartCountry): Promise<void> {
    await this.loaded;
    if (!this.closed) await this.chart.show(country);
  }

  chartCountry(): ChartCountry | null {
    return this.chart.country();
  }

  setPref(name: keyof MapPrefs, value: boolean): void {
    this.prefs = { ...this.prefs, [name]: value };
    if (name === 'ienc') {
      this.chart.setVisible(value);
      this.measureDepth();
    }
    if (name === 'satellite') {
      this.setVisible(kOsmLayerId, !value);
      this.setVisible(kSatelliteLayerId, value);
      this.chart.setSatellite(value);
    }
    if (name === 'pk') this.drawMarks();
    if (name === 'bridges') this.drawBridges();
  }

  private setVisible(layerId: string, visible: boolean): void {
    if (this.map.getLayer(layerId)) this.map.setLayoutProperty(layerId, 'visibility', visible ? 'visible' : 'none');
  }

  /** Sets a GeoJSON source's data, adding the source and its layers the first time. */
  private source(id: string, data: FeatureCollection, layers: () => void): void {
    const existing = this.map.getSource(id) as GeoJSONSource | undefined;
    if (existing) {
      existing.setData(data);
      return;
    }
    this.map.addSource(id, { type: 'geojson', data });
    layers();
  }

  async setRoute(paths: [number, number][][], bbox: [number, number, number, number] | null | undefined): Promise<void> {
    await this.loaded;
    const lines = paths.filter((path) => path.length >= 2).map((coordinates): Feature => ({ type: 'Feature', geometry: { type: 'LineString', coordinates }, properties: {} }));
    this.source('route', collection(lines), () => {
      const layout = { 'line-cap': 'round', 'line-join': 'round' } as const;
      this.map.addLayer({ id: 'route-casing', type: 'line', source: 'route', layout, paint: { 'line-color': '#1f2937', 'line-width': 8, 'line-opacity': 0.85 } });
      this.map.addLayer({ id: 'route-line', type: 'line', source: 'route', layout, paint: { 'line-color': '#F97316', 'line-width': 5 } });
    });
    if (!this.positioned && bbox) {
      this.positioned = true;
      this.map.fitBounds(bbox as LngLatBoundsLike, { padding: 60, duration: 0 });
    }
  }

  async setLocks(locks: readonly RouteMapLock[]): Promise<void> {
    await this.loaded;
    for (const marker of this.markers.locks) marker.remove();
    this.markers.locks = locks
      .filter((lock) => typeof lock.latitude === 'number' && typeof lock.longitude === 'number')
      .map((lock) => {
        const element = document.createElement('div');
        element.className = 'hv-map-lock';
        element.dataset.state = lock.passed ? 'passed' : lock.is_next ? 'next' : 'upcoming';
        const popup = new this.library.Popup({ offset: 14 }).setDOMContent(this.lockPopup(lock));
        return new this.library.Marker({ element }).setLngLat([lock.longitude!, lock.latitude!]).setPopup(popup).addTo(this.map);
      });
  }

  private lockPopup(lock: RouteMapLock): HTMLElement {
    const root = document.createElement('div');
    root.className = 'hv-map-popup';
    const line = (tag: string, className: string, text: string) => {
      const element = document.createElement(tag);
      element.className = className;
      element.textContent = text;
      root.append(element);
    };
    line('strong', 'hv-map-popup__title', lock.name);
    if (lock.waterway) line('div', 'hv-map-popup__secondary', lock.waterway);
    if (lock.eta) line('div', 'hv-map-popup__line', this.texts.lockEta(lock.eta));
    line('div', 'hv-map-popup__line', this.texts.lockStatus(lock));
    return root;
  }

  async setPosition(position: LngLat | null): Promise<void> {
    await this.loaded;
    this.position = position;
    if (position) {
      if (!this.markers.boat) {
        const element = document.createElement('div');
        element.className = 'hv-map-boat';
        this.markers.boat = new this.library.Marker({ element }).setLngLat(position).addTo(this.map);
      } else this.markers.boat.setLngLat(position);
      if (!this.positioned) {
        this.positioned = true;
        this.map.jumpTo({ center: position, zoom: 13 });
      }
    }
    this.measureDepth();
  }

  private measureDepth(): void {
    if (this.closed) return;
    const position = this.position;
    if (!position || !this.map.getLayer('ienc-depare')) {
      this.events.onDepth(null);
      return;
    }
    const point = this.map.project(position);
    const half = kDepthSquarePx / 2;
    const layers = { layers: ['ienc-depare'] };
    const inSquare = this.map.queryRenderedFeatures(
      [
        [point.x - half, point.y - half],
        [point.x + half, point.y + half],
      ],
      layers,
    ) as unknown as DepthArea[];
    const rendered = inSquare.length > 0 ? [] : (this.map.queryRenderedFeatures(layers) as unknown as DepthArea[]);
    this.events.onDepth(depthUnderBoat(position, inSquare, rendered));
  }

  private openObject(point: { x: number; y: number }, at: LngLat): void {
    const layers = kChartClickLayers.filter((id) => this.map.getLayer(id));
    if (layers.length === 0) return;
    const [feature] = this.map.queryRenderedFeatures([point.x, point.y], { layers });
    if (!feature) return;
    this.popup?.remove();
    const content = chartPopupContent(chartObjectDetails(feature.properties), this.texts.translate);
    this.popup = new this.library.Popup({ maxWidth: '260px' }).setLngLat(at).setDOMContent(content).addTo(this.map);
  }

  async setDistanceMarks(marks: readonly DistanceMark[]): Promise<void> {
    await this.loaded;
    this.marks = drawnMarks(marks);
    this.drawMarks();
  }

  private drawMarks(): void {
    if (!this.ready || this.closed) return;
    const features = this.marks.map((mark): Feature => ({ type: 'Feature', geometry: { type: 'Point', coordinates: [mark.lng, mark.lat] }, properties: { km: mark.km } }));
    this.source('pk-marks', collection(features), () =>
      this.map.addLayer({ id: 'pk-circle', type: 'circle', source: 'pk-marks', paint: { 'circle-radius': 5, 'circle-color': '#f97316', 'circle-stroke-color': '#ffffff', 'circle-stroke-width': 2 } }),
    );
    this.setVisible('pk-circle', this.prefs.pk);
    this.drawLabels();
  }

  setAirDraught(airDraught: AirDraught): void {
    this.airDraught = airDraught;
    this.drawBridges();
  }

  async setBridges(bridges: readonly Bridge[]): Promise<void> {
    await this.loaded;
    this.bridges = [...bridges];
    this.drawBridges();
  }

  private drawBridges(): void {
    if (!this.ready || this.closed) return;
    const features = this.bridges.map(
      (bridge): Feature => ({ type: 'Feature', geometry: { type: 'Point', coordinates: [bridge.lng, bridge.lat] }, properties: { verdict: bridgeVerdict(bridge.clearance_cm, this.airDraught) } }),
    );
    const colour = ['match', ['get', 'verdict'], ...Object.entries(kVerdictDots).flat(), kVerdictDots.unknown];
    this.source('bridge-marks', collection(features), () =>
      this.map.addLayer({ id: 'bridge-circle', type: 'circle', source: 'bridge-marks', paint: { 'circle-radius': 6, 'circle-color': colour as never, 'circle-stroke-color': '#ffffff', 'circle-stroke-width': 2 } }),
    );
    this.setVisible('bridge-circle', this.prefs.bridges);
    this.drawLabels();
  }

  /** The labels of kilometre marks and bridges, from zoom 12, for the switches that are on. */
  private drawLabels(): void {
    for (const marker of [...this.markers.marks, ...this.markers.bridges]) marker.remove();
    const zoom = this.map.getZoom();
    this.markers.marks = this.prefs.pk
      ? markLabels(this.marks, zoom).map(({ mark, text }) => this.label('hv-map-label hv-map-label--pk', text, null, mark))
      : [];
    this.markers.bridges =
      this.prefs.bridges && zoom >= kBridgeLabelMinZoom
        ? this.bridges.slice(0, kMaxBridgeLabels).flatMap((bridge) => {
            if (bridge.clearance_cm === null) return [];
            const { text, title } = this.texts.bridgeLabel(bridge.clearance_cm, bridge.name);
            const marker = this.label('hv-map-label hv-map-label--bridge', text, title, bridge);
            marker.getElement().dataset.verdict = bridgeVerdict(bridge.clearance_cm, this.airDraught);
            return marker;
          })
        : [];
  }

  private label(className: string, text: string, title: string | null, at: LngLat): Marker {
    const element = document.createElement('div');
    element.className = className;
    element.textContent = text;
    if (title) element.title = title;
    return new this.library.Marker({ element, anchor: 'bottom', offset: [0, -8] }).setLngLat(at).addTo(this.map);
  }

  async setLockGates(locks: readonly LockGates[]): Promise<void> {
    await this.loaded;
    const lines = gateLines(locks);
    const line = (kind: string) => (coordinates: [number, number][]): Feature => ({ type: 'Feature', geometry: { type: 'LineString', coordinates }, properties: { kind } });
    this.source('lock-gates', collection([...lines.axes.map(line('axis')), ...lines.doors.map(line('door'))]), () => {
      this.map.addLayer({ id: 'lock-gates-axis', type: 'line', source: 'lock-gates', minzoom: 13, filter: ['==', ['get', 'kind'], 'axis'], paint: { 'line-color': '#dc2626', 'line-width': 1.2, 'line-opacity': 0.7, 'line-dasharray': [2, 2] } });
      this.map.addLayer({ id: 'lock-gates-door', type: 'line', source: 'lock-gates', minzoom: 13, filter: ['==', ['get', 'kind'], 'door'], paint: { 'line-color': '#dc2626', 'line-width': 4, 'line-opacity': 0.95 } });
    });
  }
}
