import { describe, expect, it } from 'vitest';
import { routePath } from './route-path';

describe('route paths', () => {
  it.each([
    ['/armateur', {}, '/armateur'],
    ['/armateur/bateaux/:id', { id: '42' }, '/armateur/bateaux/42'],
    ['/armateur/bateaux/:id/equipements', { id: 'a/b c' }, '/armateur/bateaux/a%2Fb%20c/equipements'],
    ['/armateur/affretes/:boatId/voyages/:voyageId', { voyageId: 'v?1', boatId: 'b#2' }, '/armateur/affretes/b%232/voyages/v%3F1'],
  ])('%s with %j is %s', (pattern, params, url) => {
    const path = routePath(pattern) as { to(p?: Record<string, string>): string; pattern: string };
    expect(path.pattern).toBe(pattern);
    expect(path.to(params)).toBe(url);
  });

  it.each([[{}], [{ id: '' }]])('refuses to build a URL with a parameter missing (%j)', (params) => {
    const path = routePath('/armateur/voyages/:id') as { to(p: Record<string, string>): string };
    expect(() => path.to(params)).toThrow(':id');
  });
});
