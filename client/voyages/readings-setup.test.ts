// The start dialog's engines and counters: from the service, and without a connection from what
// this device read last (per engine, never one "Heures moteur" field when the boat was seen).
import { beforeEach, describe, expect, it, vi } from 'vitest';

const answers = vi.hoisted(() => ({ online: true, paths: [] as string[] }));
vi.mock('../core/api/api-fetch', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/api/api-fetch')>()),
  apiFetch: vi.fn(async (path: string) => {
    answers.paths.push(path);
    if (!answers.online) throw new TypeError('Failed to fetch');
    if (path.endsWith('/last-readings')) return { fuel_tank_level_liters: 16800, engine_hours: 38236 };
    if (path.endsWith('/engines')) {
      return {
        data: [
          { id: 'port', label: 'Moteur bâbord', is_main: true, is_propulsion: true, last_reading: { hours: 38250.5 } },
          { id: 'starboard', label: 'Moteur tribord', is_main: false, is_propulsion: true, last_reading: { hours: 38190 } },
          { id: 'bow', label: "Propulseur d'étrave", is_main: false, is_propulsion: false, last_reading: { hours: 6420 } },
        ],
      };
    }
    if (path === '/api/voyages/active') return { voyage: { id: 'v-103', reference: 'V-26-0103' } };
    throw new Error(`unexpected ${path}`);
  }),
}));

import { onlineManager } from '@tanstack/react-query';
import { queryClient } from '../core/api/query-cache';
import { enginesQueryOptions } from '../fleet';
import { activeVoyageQueryOptions } from './api/get-active-voyage';
import { otherRunningVoyage, startSetup } from './readings-setup';

describe('the start dialog opens with the boat\'s counters', () => {
  beforeEach(() => {
    queryClient.clear();
    answers.online = true;
    answers.paths = [];
  });

  it('online: each propulsion engine at its latest counter, the main hours at the main engine\'s', async () => {
    const setup = await startSetup('vaillant');
    expect(setup.engines.map((e) => e.id)).toEqual(['port', 'starboard']);
    expect(setup).toMatchObject({ mode: 'start', fuel: 16800, hours: 38250.5, engineHours: { starboard: 38190 } });
  });

  it('offline after a visit: the same engines and counters from this device\'s cache', async () => {
    await startSetup('vaillant');
    answers.online = false;
    answers.paths = [];
    // A start written since made the counters stale: the service is asked, then the cache answers.
    await queryClient.invalidateQueries({ queryKey: ['boat-engines'], refetchType: 'none' });
    const setup = await startSetup('vaillant');
    expect(answers.paths.filter((p) => p.endsWith('/engines') || p.endsWith('/last-readings')).length).toBeGreaterThanOrEqual(2);
    expect(setup.engines.map((e) => e.label)).toEqual(['Moteur bâbord', 'Moteur tribord']);
    expect(setup).toMatchObject({ fuel: 16800, hours: 38250.5, engineHours: { starboard: 38190 } });
  });

  it('offline, a screen\'s read waiting for the network is not joined: the cache answers', async () => {
    await startSetup('vaillant');
    await otherRunningVoyage({ id: 'v-105', boat_id: 'vaillant' });
    answers.online = false;
    onlineManager.setOnline(false);
    try {
      // The list's own reads of the same entries, paused until the network returns.
      await queryClient.invalidateQueries({ queryKey: ['boat-engines'], refetchType: 'none' });
      void queryClient.prefetchQuery(enginesQueryOptions('vaillant'));
      void queryClient.prefetchQuery({ ...activeVoyageQueryOptions('vaillant'), staleTime: 0 });
      expect(queryClient.getQueryState(enginesQueryOptions('vaillant').queryKey)?.fetchStatus).toBe('paused');
      const [setup, running] = await Promise.all([startSetup('vaillant'), otherRunningVoyage({ id: 'v-105', boat_id: 'vaillant' })]);
      expect(setup).toMatchObject({ hours: 38250.5, engineHours: { starboard: 38190 } });
      expect(running?.reference).toBe('V-26-0103');
    } finally {
      onlineManager.setOnline(true);
    }
  });

  it('offline on a boat never seen here: no engine to offer, nothing prefilled', async () => {
    answers.online = false;
    const setup = await startSetup('vaillant');
    expect(setup).toMatchObject({ engines: [], fuel: null, hours: null, engineHours: {} });
  });

  it('names the other voyage under way on the boat, and not the voyage itself', async () => {
    expect((await otherRunningVoyage({ id: 'v-105', boat_id: 'vaillant' }))?.reference).toBe('V-26-0103');
    expect(await otherRunningVoyage({ id: 'v-103', boat_id: 'vaillant' })).toBeNull();
  });
});
