// "Carte du voyage": the background, the voyage's planned route and locks, the boat, and the
// inland chart of the voyage's country under them with its overlays (kilometre marks, bridges
// with their verdict for the boat, lock gates), the layer menu and the charted depth under the
// boat in the status line.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useParams } from 'react-router';
import { formatDateTime, formatNumber } from '../core/i18n/format';
import type { Message } from '../core/i18n/message';
import { Button } from '../core/ui/button';
import { Checkbox } from '../core/ui/fields';
import { Notice } from '../core/ui/notice';
import { PageHeader } from '../core/ui/page-header';
import { plannedLocksQueryOptions, useVoyage } from '../voyages';
import { useAirDraught } from './api/get-air-draught';
import { useBoatPosition } from './api/get-boat-position';
import { useBridges } from './api/get-bridges';
import { useDistanceMarks } from './api/get-distance-marks';
import { useLockGates } from './api/get-lock-gates';
import { useRouteMap, type RouteMapLock } from './api/get-route-map';
import { chartCountry } from './chart/chart-country';
import { depthText, type Depth } from './chart/depth-under-boat';
import { loadMapLibrary } from './map-library';
import { voyageMapOverlays, type DrawnOverlay } from './map-overlays';
import { readMapPrefs, saveMapPref, type MapPrefs } from './map-prefs';
import { gateLines } from './overlays/lock-gates';
import type { QueryBox } from './overlays/query-box';
import { VoyageMapView, type MapContainer, type MapTexts } from './voyage-map-view';
import './voyage-map.css';

const kMenuEntries = [
  { pref: 'ienc', label: 'voyage_map.ienc_toggle' },
  { pref: 'pk', label: 'voyage_map.pk_toggle' },
  { pref: 'bridges', label: 'voyage_map.bridges_toggle' },
  { pref: 'satellite', label: 'voyage_map.satellite_toggle' },
] as const;

/** A query counts as answered once it has data, failed, or waits for a network that is not there. */
const settled = (q: { isPending: boolean; fetchStatus: string }) => !q.isPending || q.fetchStatus === 'paused';

function useMapTexts(): MapTexts {
  const { t } = useTranslation();
  return useMemo(
    () => ({
      translate: (m: Message) => t(m.key, m.values),
      bridgeLabel: (clearanceCm: number, name: string | null | undefined) => {
        const metres = clearanceCm / 100;
        const short = formatNumber(metres, { minimumFractionDigits: 1, maximumFractionDigits: 1 });
        const precise = formatNumber(metres, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
        return { text: `${short} m`, title: `${name ?? ''} · ${t('voyage_map.bridge_clearance')} ${precise} m` };
      },
      lockEta: (eta: string) => `ETA : ${formatDateTime(eta)}`,
      lockStatus: (lock: RouteMapLock) =>
        lock.passed ? `✓ ${t('voyage_map.lock_passed')}` : lock.is_next ? `⏳ ${t('voyage_map.lock_next')}` : `○ ${t('voyage_map.lock_upcoming')}`,
    }),
    [t],
  );
}

function LayerMenu({ prefs, onToggle }: { prefs: MapPrefs; onToggle: (pref: string, value: boolean) => void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const entries = [...kMenuEntries, ...voyageMapOverlays().flatMap((o) => (o.menu ? [{ pref: o.id, label: o.menu.label }] : []))];
  return (
    <div className="hv-map-menu">
      <Button onClick={() => setOpen(!open)} title={t('voyage_map.layers_tooltip')} aria-expanded={open}>
        {t('voyage_map.layers')}
      </Button>
      {open && (
        <div className="hv-map-menu__panel" role="group" aria-label={t('voyage_map.layers')}>
          {entries.map((entry) => (
            <Checkbox key={entry.pref} label={t(entry.label)} data-pref={entry.pref} checked={prefs[entry.pref] ?? false} onChange={(e) => onToggle(entry.pref, e.currentTarget.checked)} />
          ))}
        </div>
      )}
    </div>
  );
}

export default function VoyageMapPage() {
  const { t } = useTranslation();
  const { id = '' } = useParams();
  const texts = useMapTexts();
  const voyage = useVoyage(id);
  const routeMap = useRouteMap(id);
  const plannedLocks = useQuery(plannedLocksQueryOptions(id));
  const position = useBoatPosition(id);
  const airDraught = useAirDraught(id);
  const gates = useLockGates(id);
  const [prefs, setPrefs] = useState(readMapPrefs);
  const [view, setView] = useState<{ box: QueryBox; zoom: number } | null>(null);
  const [depth, setDepth] = useState<Depth | null>(null);
  const marks = useDistanceMarks(view?.box ?? null, prefs.pk);
  const bridges = useBridges(view?.box ?? null, prefs.bridges);
  const container = useRef<MapContainer>(null);
  const [map, setMap] = useState<VoyageMapView | null>(null);
  const textsRef = useRef(texts);
  textsRef.current = texts;

  useEffect(() => {
    let closed = false;
    let created: VoyageMapView | null = null;
    const drawn: DrawnOverlay[] = [];
    void loadMapLibrary().then((library) => {
      if (closed || !container.current) return;
      const initial = readMapPrefs();
      // The texts follow the language: each is read from the latest render's.
      const texts: MapTexts = {
        translate: (m) => textsRef.current.translate(m),
        bridgeLabel: (clearance, name) => textsRef.current.bridgeLabel(clearance, name),
        lockStatus: (lock) => textsRef.current.lockStatus(lock),
        lockEta: (eta) => textsRef.current.lockEta(eta),
      };
      created = new VoyageMapView(library, container.current, initial, texts, {
        onView: (box, zoom) => setView({ box, zoom }),
        onDepth: setDepth,
      });
      const mapView = created;
      mapView.map.once('load', () => {
        for (const overlay of voyageMapOverlays()) drawn.push(overlay.draw(mapView.map, { voyageId: id, library }, initial[overlay.id] ?? overlay.menu?.defaultOn ?? true));
      });
      setMap(mapView);
    });
    return () => {
      closed = true;
      for (const overlay of drawn) overlay.remove();
      created?.remove();
    };
  }, [id]);

  const locksSettled = settled(routeMap) && settled(plannedLocks);
  const isrsCodes = routeMap.data?.locks?.map((lock) => lock.isrs) ?? plannedLocks.data?.data.map((lock) => lock.lock_isrs) ?? [];
  const country = chartCountry(isrsCodes);
  useEffect(() => {
    if (map && locksSettled) void map.showChart(country);
  }, [map, locksSettled, country]);

  useEffect(() => {
    const route = routeMap.data;
    if (!map || !route?.ok || !route.route) return;
    void map.setRoute(route.route.paths ?? [], route.route.bbox);
    void map.setLocks(route.locks ?? []);
  }, [map, routeMap.data]);

  const positionKey = position ? `${position.lng},${position.lat}` : '';
  useEffect(() => {
    if (!map) return;
    const [lng, lat] = positionKey.split(',').map(Number);
    void map.setPosition(positionKey ? { lng, lat } : null);
  }, [map, positionKey]);

  useEffect(() => {
    if (map && airDraught.data) map.setAirDraught(airDraught.data);
  }, [map, airDraught.data]);
  useEffect(() => {
    if (map && marks.data) void map.setDistanceMarks(marks.data);
  }, [map, marks.data]);
  useEffect(() => {
    if (map && bridges.data) void map.setBridges(bridges.data);
  }, [map, bridges.data]);
  useEffect(() => {
    if (map && gates.data) void map.setLockGates(gates.data);
  }, [map, gates.data]);

  const toggle = (pref: string, value: boolean) => {
    setPrefs((current) => saveMapPref(current, pref, value));
    map?.setPref(pref, value);
  };

  const missingGates = gates.data ? gateLines(gates.data).missing : [];
  const v = voyage.data;
  const subtitle = [v?.boat_name, v && (v.departure_port || v.arrival_port) ? `${v.departure_port ?? '—'} → ${v.arrival_port ?? '—'}` : null].filter(Boolean).join(' · ');
  return (
    <div className="hv-voyage-map" data-help="carte">
      <PageHeader title={v?.reference ? `${t('pages.VoyageMapPage')} · ${v.reference}` : t('pages.VoyageMapPage')} subtitle={subtitle || undefined} actions={<LayerMenu prefs={prefs} onToggle={toggle} />} />
      <p className="hv-voyage-map__note">{t('voyage_map.disclaimer')}</p>
      {missingGates.length > 0 && (
        <p className="hv-voyage-map__note" data-gates-missing>
          {t('voyage_map.gates_missing', { names: missingGates.join(', ') })}
        </p>
      )}
      {routeMap.error && (
        <Notice tone="danger">
          {t('voyage_map.error')} {routeMap.error.message}
        </Notice>
      )}
      <div className="hv-voyage-map__map" ref={container} data-chart-country={map && locksSettled ? country : undefined} />
      <div className="hv-voyage-map__status">
        {depth && (
          <span data-depth title={t('voyage_map.depth_tooltip')}>
            {depthText(depth, (value) => formatNumber(value, { maximumFractionDigits: 2 }))}
          </span>
        )}
      </div>
    </div>
  );
}
