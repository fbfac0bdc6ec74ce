import { ApiError } from '../api/api-error';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatActionError } from './action-error';
import { kChunkReloadKey, reloadOnce, withChunkReload } from './chunk-reload';
import { clickFlushes, indicatorText } from './offline-status';
import { signOut, type SignOutDeps } from './sign-out';
import { displayName, initials, roleLabel } from './user-block';
import { rejectionAlert, windowErrorAlert } from './global-errors';

describe('showActionError text', () => {
  it.each<[string, unknown, string]>([
    ['the service message', new ApiError(409, 'VOYAGE_ALREADY_IN_PROGRESS', 'Le voyage V-1 est déjà en cours.'), 'Le voyage V-1 est déjà en cours.'],
    [
      'validation messages by field, labelled',
      new ApiError(422, 'VALIDATION_ERROR', 'Données invalides', { name: ['Ce champ est obligatoire.'], boat_id: ['Bateau inconnu', 'Bateau archivé'] }),
      'Données invalides — Nom : Ce champ est obligatoire. · Bateau : Bateau inconnu, Bateau archivé',
    ],
    [
      'a nested field and an unknown one',
      new ApiError(422, 'VALIDATION_ERROR', 'Données invalides', { 'engines.0.power': ['trop grand'], weird_field: ['non'] }),
      'Données invalides — engines → 0.power : trop grand · weird_field : non',
    ],
    [
      'a field path whose head is known',
      new ApiError(422, 'VALIDATION_ERROR', 'Données invalides', { 'cargo_capacity_table.2': ['négatif'] }),
      'Données invalides — Tableau de capacités → 2 : négatif',
    ],
    ['empty lists and non-lists are left out', new ApiError(422, 'VALIDATION_ERROR', 'Données invalides', { name: [], eni: 'x' }), 'Données invalides'],
    ['details of another code are not listed', new ApiError(400, 'BAD', 'Refusé', { name: ['x'] }), 'Refusé'],
    ['a failure to connect', new TypeError('Failed to fetch'), 'Failed to fetch'],
    ['anything else', 'oops', 'Erreur'],
    ['an error without message', new Error(''), 'Erreur'],
  ])('%s', (_name, err, text) => {
    expect(formatActionError(err)).toBe(text);
  });
});

describe('offline indicator', () => {
  it.each<[boolean, number, 'idle' | 'syncing' | 'error', string | undefined, string | null, boolean]>([
    [true, 0, 'idle', undefined, null, false],
    [true, 0, 'idle', 'Dernier envoi refusé', 'offline_indicator.online', false],
    [true, 2, 'idle', undefined, 'offline_indicator.pending', true],
    [true, 2, 'syncing', undefined, 'offline_indicator.syncing', true],
    [true, 1, 'error', 'refusé', 'offline_indicator.error', true],
    [true, 0, 'error', 'refusé', 'offline_indicator.error', true],
    [false, 0, 'idle', undefined, 'offline_indicator.offline', false],
    [false, 3, 'error', undefined, 'offline_indicator.offline_pending', false],
  ])('online %s, %i pending, %s, %j → %s', (online, pending, status, message, key, flushes) => {
    expect(indicatorText(online, pending, status, message)?.key ?? null).toBe(key);
    expect(clickFlushes(online, pending, status)).toBe(flushes);
  });
});

describe('chunk reload', () => {
  function deps(stored: string | null, now: number) {
    const storage = new Map<string, string>(stored === null ? [] : [[kChunkReloadKey, stored]]);
    const reload = vi.fn();
    return {
      reload,
      storage,
      deps: { storage: { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v) }, reload, now: () => now },
    };
  }

  it.each([
    ['never reloaded', null, true],
    ['reloaded 16 s ago', String(1_000_000 - 16_000), true],
    ['reloaded 10 s ago', String(1_000_000 - 10_000), false],
    ['an unreadable time', 'garbage', true],
  ])('%s → reloads %s', (_name, stored, reloads) => {
    const d = deps(stored, 1_000_000);
    expect(reloadOnce(d.deps)).toBe(reloads);
    expect(d.reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
    if (reloads) expect(d.storage.get(kChunkReloadKey)).toBe('1000000');
  });

  it('raises the load failure when a reload was just tried', async () => {
    const d = deps(String(1_000_000 - 1_000), 1_000_000);
    const failure = new TypeError('Failed to fetch dynamically imported module');
    await expect(withChunkReload(() => Promise.reject(failure), d.deps)()).rejects.toBe(failure);
  });
});

describe('sign-out', () => {
  function fakeDeps(over: Partial<SignOutDeps> = {}): SignOutDeps & { calls: string[] } {
    const calls: string[] = [];
    let pending = 2;
    return {
      calls,
      pendingCount: () => pending,
      isOnline: () => true,
      flushQueue: async () => {
        calls.push('flush');
        pending = 0;
      },
      confirm: async () => {
        calls.push('confirm');
        return true;
      },
      logout: async () => void calls.push('logout'),
      ...over,
    };
  }

  afterEach(() => vi.useRealTimers());

  it('sends pending writes first and signs out without asking once they are gone', async () => {
    const d = fakeDeps();
    expect(await signOut(d)).toBe(true);
    expect(d.calls).toEqual(['flush', 'logout']);
  });

  it('offline, asks; staying signed in keeps the session', async () => {
    const d = fakeDeps({ isOnline: () => false, confirm: async (o) => (d.calls.push(`confirm:${o.message?.slice(0, 9)}`), false) });
    expect(await signOut(d)).toBe(false);
    expect(d.calls).toEqual(['confirm:2 saisie(']);
  });

  it('waits at most 8 seconds for a flush that hangs, then asks', async () => {
    vi.useFakeTimers();
    const d = fakeDeps({ flushQueue: () => new Promise(() => undefined) });
    const outcome = signOut(d);
    await vi.advanceTimersByTimeAsync(7_999);
    expect(d.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBe(true);
    expect(d.calls).toEqual(['confirm', 'logout']);
  });
});

describe('user block and error alerts', () => {
  it('shows initials, civility and role', () => {
    const user = { firstName: 'julien', lastName: 'Roussel', civility: 'M', role: 'org_admin' };
    expect(initials(user)).toBe('JR');
    expect(displayName(user)).toBe('M. julien Roussel');
    expect(displayName({ ...user, civility: '' })).toBe('julien Roussel');
    expect(roleLabel(user, [{ name: 'Chef d’exploitation' }])).toBe('Chef d’exploitation');
    expect(roleLabel(user, [])).toBe('Administrateur');
    expect(roleLabel({ role: 'batelier' }, [{ name: '' }])).toBe('Capitaine');
    // A system role is named in the interface language, not by its stored French name.
    expect(roleLabel(user, [{ name: 'Propriétaire (stocké)', slug: 'proprietaire', system_code: 'org_owner', is_system: true }])).toBe('Propriétaire');
    expect(roleLabel(user, [{ name: 'Chef de bord', slug: 'chef_de_bord', is_system: false }])).toBe('Chef de bord');
  });

  it('titles script errors and unhandled rejections', () => {
    expect(windowErrorAlert({ message: '', error: new Error('x is undefined'), filename: 'app.js', lineno: 12 })).toEqual({
      title: 'Erreur de script',
      message: 'x is undefined',
      details: 'app.js:12',
    });
    expect(windowErrorAlert({ message: '', error: null, filename: '', lineno: 0 })).toEqual({ title: 'Erreur de script', message: 'Erreur inconnue', details: undefined });
    expect(rejectionAlert('z'.repeat(600)).message).toHaveLength(500);
    expect(rejectionAlert(new Error('refus')).title).toBe('Promesse non gérée');
  });
});
