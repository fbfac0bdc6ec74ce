import { describe, expect, it } from 'vitest';
import { kMapPrefDefaults, kMapPrefsKey, parseMapPrefs, readMapPrefs, saveMapPref } from './map-prefs';

describe('map preferences', () => {
  it.each([
    ['nothing stored', null, {}],
    ['an array', [true], {}],
    ['a text', 'ienc', {}],
    ['the chart off, the rest absent', { ienc: false }, { ienc: false }],
    ['a value that is not a boolean keeps its default', { pk: 'no', bridges: 0, satellite: true }, { satellite: true }],
    ['other switches are kept', { ienc: false, traffic: true, label: 'x' }, { ienc: false, traffic: true }],
  ])('%s', (_name, stored, changed) => {
    expect(parseMapPrefs(stored)).toEqual({ ...kMapPrefDefaults, ...changed });
  });

  it('reads unreadable JSON as the defaults and saves a switch at once', () => {
    localStorage.setItem(kMapPrefsKey, '{not json');
    expect(readMapPrefs()).toEqual(kMapPrefDefaults);
    const next = saveMapPref(readMapPrefs(), 'ienc', false);
    expect(next.ienc).toBe(false);
    expect(readMapPrefs()).toEqual({ ...kMapPrefDefaults, ienc: false });
  });
});
