import { describe, expect, it } from 'vitest';
import { archiveUrlFor, chartBaseUrl } from './chart-host';

describe('the chart host', () => {
  it.each([
    ['the build setting, one trailing slash removed', 'https://charts.example/ienc/', '', 'https://charts.example/ienc'],
    ['the setting wins over the service', 'https://charts.example', 'http://127.0.0.1:8080', 'https://charts.example'],
    ['no setting: the service beside the page', null, '', 'http://halovarde.test/ienc'],
    ['an empty setting: the service the page talks to', '  ', 'http://127.0.0.1:8080', 'http://127.0.0.1:8080/ienc'],
  ])('%s', (_name, setting, service, base) => {
    expect(chartBaseUrl(setting, service, 'http://halovarde.test/armateur/voyages/1/carte')).toBe(base);
    expect(archiveUrlFor(base, 'NL')).toBe(`${base}/NL.pmtiles`);
  });
});
