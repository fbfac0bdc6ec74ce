// The voyage map in Chromium against the real service: the inland chart of a demo voyage's
// country drawn from the chart host's archive, shown and hidden by its switch without a second
// download, drawn again from the chart cache after a reload without network, and a chart object
// whose name is markup shown as text.
import { gunzipSync } from 'node:zlib';
import { Compression, tileIdToZxy } from 'pmtiles';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { memoryArchive, readDirectory, readHeader, type Decompress } from '../../client/map/chart/chart-archive';
import { chartCountry } from '../../client/map/chart/chart-country';
import { kChartLayerIds } from '../../client/map/chart/chart-layers';
import { writeChartArchive } from '../../client/test-support/chart-archive-writer';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

const gunzip: Decompress = async (bytes, compression) => (compression === Compression.Gzip ? new Uint8Array(gunzipSync(bytes)) : bytes);
// One transparent pixel: the background tile services are outside the test.
const kBlankPng = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=', 'base64');

// On the page, not the context: routing a context's requests reaches its service worker too, and
// the shell worker's install then sometimes never completes.
async function blankBackground(page: Page): Promise<void> {
  await page.route(/^https:\/\/(tile\.openstreetmap\.org|server\.arcgisonline\.com)\//, (route) => route.fulfill({ status: 200, contentType: 'image/png', body: kBlankPng }));
}

/** Whole downloads of an archive (a ranged read carries a Range header). */
function countDownloads(page: Page, path: string): { count: number } {
  const seen = { count: 0 };
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === path && !request.headers().range) seen.count++;
  });
  return seen;
}

/** The centre of the archive's fullest zoom-12 tile: where the chart has the most to draw. */
async function fullestTileCentre(bytes: Uint8Array): Promise<[number, number]> {
  const header = readHeader(bytes);
  const entries = readDirectory(await gunzip(bytes.subarray(header.rootDirectoryOffset, header.rootDirectoryOffset + header.rootDirectoryLength), header.internalCompression));
  const fullest = entries.filter((e) => tileIdToZxy(e.tileId)[0] === 12).sort((a, b) => b.length - a.length)[0];
  const [z, x, y] = tileIdToZxy(fullest.tileId);
  const n = 2 ** z;
  const lng = ((x + 0.5) / n) * 360 - 180;
  const lat = (Math.atan(Math.sinh(Math.PI * (1 - (2 * (y + 0.5)) / n))) * 180) / Math.PI;
  return [lng, lat];
}

/** Moves the map and answers the chart classes rendered once it is idle (through the map's test hook). */
async function renderedChartClasses(page: Page, at?: { centre: [number, number]; zoom: number }): Promise<string[]> {
  return page.evaluate(
    async ({ layers, at }) => {
      const map = (document.querySelector('.hv-voyage-map__map') as HTMLElement & { hvMap: import('maplibre-gl').Map }).hvMap;
      if (at) map.jumpTo({ center: at.centre, zoom: at.zoom });
      await new Promise((resolve) => (map.loaded() && !at ? resolve(null) : map.once('idle', resolve)));
      const present = layers.filter((id) => map.getLayer(id));
      const features = present.length ? map.queryRenderedFeatures({ layers: present }) : [];
      return [...new Set(features.map((f) => String(f.properties._l)))].sort();
    },
    { layers: [...kChartLayerIds], at },
  );
}

async function openMap(page: Page, origin: string, voyageId: string): Promise<void> {
  await page.goto(`${origin}/armateur/voyages/${voyageId}/carte`);
  await mapReady(page);
}

/** Waits for the chart's source on the map: the country chosen and its archive loaded. */
async function mapReady(page: Page): Promise<void> {
  await page.waitForSelector('.hv-voyage-map__map[data-chart-country]');
  await page.waitForFunction(() => !!(document.querySelector('.hv-voyage-map__map') as HTMLElement & { hvMap?: { getSource(id: string): unknown } }).hvMap?.getSource('ienc'), null, { timeout: 20_000 });
}

describe('the voyage map', () => {
  const fx = useBrowser();

  /** A demo voyage whose locks are all in France (or that has none). */
  async function demoVoyage(): Promise<string> {
    const token = await apiToken(fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const voyages = await api<{ data: { id: string }[] }>(fx.serviceOrigin, token, '/api/voyages?pageSize=100');
    for (const voyage of voyages.data) {
      const locks = await api<{ data: { lock_isrs?: string | null }[] }>(fx.serviceOrigin, token, `/api/voyages/${voyage.id}/planned-locks`);
      if (locks.data.length > 0 && chartCountry(locks.data.map((l) => l.lock_isrs)) === 'FR' && locks.data.every((l) => !l.lock_isrs || l.lock_isrs.startsWith('FR'))) return voyage.id;
    }
    throw new Error('no demo voyage through French locks');
  }

  it('draws the chart of the voyage’s country, hides and shows it without a second download, and draws it offline after a reload', async () => {
    const { page, context, serviceOrigin: origin } = fx;
    await blankBackground(page);
    const voyageId = await demoVoyage();
    const archive = new Uint8Array(await (await fetch(`${origin}/ienc/FR.pmtiles`)).arrayBuffer());
    const at = { centre: await fullestTileCentre(archive), zoom: 12.5 };
    const downloads = countDownloads(page, '/ienc/FR.pmtiles');

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await openMap(page, origin, voyageId);
    expect(await page.getAttribute('.hv-voyage-map__map', 'data-chart-country')).toBe('FR');
    const drawn = await renderedChartClasses(page, at);
    expect(drawn).toContain('DEPARE');

    // The switch hides every chart layer and shows them again from the archive already loaded.
    await page.click('.hv-map-menu button');
    await page.click('[data-pref=ienc] >> xpath=..');
    await expect.poll(() => renderedChartClasses(page)).toEqual([]);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('halovarde-map-prefs') ?? '{}').ienc)).toBe(false);
    await page.click('[data-pref=ienc] >> xpath=..');
    await expect.poll(() => renderedChartClasses(page)).toEqual(drawn);
    expect(downloads.count).toBe(1);

    // A reload without network: the shell worker opens the page and the chart comes from the cache.
    await page.waitForFunction(() => !!navigator.serviceWorker?.controller, null, { timeout: 30_000 });
    await context.setOffline(true);
    await page.reload();
    await mapReady(page);
    // (The page may leave the map more room without the route's answer: more may show, not less.)
    await expect.poll(() => renderedChartClasses(page, at), { timeout: 20_000 }).toEqual(expect.arrayContaining(drawn));
    expect(downloads.count).toBe(1);
    await context.setOffline(false);
  });

  it('shows the name of a chart object as text, markup included', async () => {
    const { page, context, serviceOrigin: origin } = fx;
    await blankBackground(page);
    const hostile = '<img src=x onerror="window.__owned=1">';
    const buoy: [number, number] = [2.3522, 48.8566];
    const fixture = writeChartArchive([
      { geometry: { type: 'Polygon', coordinates: [[[2.35, 48.855], [2.355, 48.855], [2.355, 48.858], [2.35, 48.858], [2.35, 48.855]]] }, properties: { _l: 'DEPARE', drval1: 2.5, drval2: 4 } },
      { geometry: { type: 'Point', coordinates: buoy }, properties: { _l: 'BOYSPP', name: hostile } },
    ]);
    expect((await memoryArchive(fixture, gunzip).tile(12, 2074, 1409))?.length).toBeGreaterThan(0);
    await context.route(/\/ienc\/FR\.pmtiles$/, (route) => route.fulfill({ status: 200, contentType: 'application/octet-stream', body: Buffer.from(fixture) }));
    const voyageId = await demoVoyage();

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await openMap(page, origin, voyageId);
    expect(await renderedChartClasses(page, { centre: buoy, zoom: 15 })).toEqual(['BOYSPP', 'DEPARE']);
    const point = await page.evaluate((lngLat) => {
      const element = document.querySelector('.hv-voyage-map__map') as HTMLElement & { hvMap: import('maplibre-gl').Map };
      const p = element.hvMap.project(lngLat);
      const box = element.getBoundingClientRect();
      return { x: box.left + p.x, y: box.top + p.y };
    }, buoy);
    await page.mouse.click(point.x, point.y);
    const popup = page.locator('.maplibregl-popup .hv-map-popup');
    await popup.waitFor();
    expect(await popup.locator('strong').textContent()).toBe('Bouée / marque');
    expect(await popup.locator('.hv-map-popup__secondary').textContent()).toBe(hostile);
    expect(await popup.locator('img').count()).toBe(0);
    expect(await page.evaluate(() => (window as { __owned?: number }).__owned)).toBeUndefined();
  });
});
