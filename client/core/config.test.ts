import { describe, expect, it } from 'vitest';
import { candidateBases, kDesktopDefaultApiUrl, parseApiUrls } from './config';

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
    [null, 'http:', []],
    [null, 'https:', []],
    [null, 'halovarde:', [kDesktopDefaultApiUrl]],
    ['https://a.example', 'http:', ['https://a.example']],
    ['https://a.example', 'halovarde:', ['https://a.example']],
    ['', 'halovarde:', []],
  ])('setting %j on a %s page gives %j', (setting, protocol, expected) => {
    expect(candidateBases(setting, protocol)).toEqual(expected);
  });
});
