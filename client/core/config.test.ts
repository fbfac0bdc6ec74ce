import { describe, expect, it } from 'vitest';
import { candidateBases, chartBaseUrl, kDesktopDefaultApiUrl, parseApiUrls } from './config';

describe('API_URLS', () => {
  it.each([
    ['', []],
    ['https://api.example.fr', ['https://api.example.fr']],
    [' https://a.example/ , https://b.example//,,', ['https://a.example', 'https://b.example/']],
    ['http://127.0.0.1:8080/,', ['http://127.0.0.1:8080']],
  ])('parses %j', (setting, expected) => {
    expect(parseApiUrls(setting)).toEqual(expected);
  });

  it.each([
    [null, 'http:', null, []],
    [null, 'https:', null, []],
    [null, 'halovarde:', null, [kDesktopDefaultApiUrl]],
    [null, 'halovarde:', 'http://127.0.0.1:41234', ['http://127.0.0.1:41234']],
    [null, 'http:', 'http://127.0.0.1:41234', []],
    ['https://a.example', 'http:', null, ['https://a.example']],
    ['https://a.example', 'halovarde:', 'http://127.0.0.1:41234', ['https://a.example']],
    ['', 'halovarde:', null, []],
  ])('setting %j on a %s page, the host giving %j, gives %j', (setting, protocol, hostOrigin, expected) => {
    expect(candidateBases(setting, protocol, hostOrigin)).toEqual(expected);
  });
});

describe('IENC_BASE_URL', () => {
  it.each([
    ['https://charts.example/ienc/', 'http://127.0.0.1:8080', 'https://charts.example/ienc'],
    ['https://charts.example//', '', 'https://charts.example/'],
    [null, 'http://127.0.0.1:8080', 'http://127.0.0.1:8080/ienc'],
    ['  ', 'http://127.0.0.1:8080', 'http://127.0.0.1:8080/ienc'],
    [null, '', '/ienc'],
  ])('setting %j with the service at %j gives %j', (setting, serviceBase, expected) => {
    expect(chartBaseUrl(setting, serviceBase)).toBe(expected);
  });
});
