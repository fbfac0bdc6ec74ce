import { describe, expect, it } from 'vitest';
import { bareRoute, needs, shellRoute, type Manifest } from '../core/shell/manifest';
import { composeApp } from './compose';
import { kManifests } from './manifests';

const page = async () => ({ default: () => null });
const help = { fr: { title: 'Aide' } };

describe('composing the manifests', () => {
  it('joins routes, pages and help, and sorts each group by order whatever the manifest order', () => {
    const a: Manifest = {
      name: 'a',
      routes: [shellRoute('/x', 'XPage', needs('x:view'))],
      pages: { XPage: page },
      nav: [{ group: 'main', order: 20, item: { to: '/x', label: 'nav.x', icon: 'house' } }],
      help: { '/x': help },
    };
    const b: Manifest = {
      name: 'b',
      routes: [bareRoute(['/y', '/y/:id'], 'YPage')],
      redirects: [{ path: '/old-y', to: '/y' }],
      nav: [
        { group: 'team', order: 10, item: { to: '/t', label: 'nav.t', icon: 'users' } },
        { group: 'main', order: 10, item: { to: '/y', label: 'nav.y', icon: 'house' } },
      ],
    };
    const app = composeApp([a, b]);
    expect(app.routes.map((r) => [r.paths, r.page, r.frame])).toEqual([
      [['/x'], 'XPage', 'shell'],
      [['/y', '/y/:id'], 'YPage', 'bare'],
    ]);
    expect(app.redirects).toEqual([{ path: '/old-y', to: '/y' }]);
    expect(Object.keys(app.pages)).toEqual(['XPage']);
    expect(Object.keys(app.help)).toEqual(['/x']);
    expect(app.navGroups.map((g) => [g.id, g.items.map((i) => i.to)])).toEqual([
      ['main', ['/y', '/x']],
      ['stats', []],
      ['maintenance', []],
      ['documents', []],
      ['team', ['/t']],
      ['organization', []],
    ]);
  });

  it.each<[string, Manifest, string]>([
    ['a path', { name: 'b', routes: [shellRoute('/x', 'OtherPage')] }, 'b: path "/x" is given twice'],
    ['a path as a redirect', { name: 'b', redirects: [{ path: '/x', to: '/' }] }, 'b: path "/x" is given twice'],
    ['a page', { name: 'b', pages: { XPage: page } }, 'b: page "XPage" is given twice'],
    ['a help entry', { name: 'b', help: { '/x': help } }, 'b: help entry "/x" is given twice'],
    ['a navigation target', { name: 'b', nav: [{ group: 'team', order: 5, item: { to: '/x', label: 'nav.z', icon: 'users' } }] }, 'b: navigation item "/x" is given twice'],
  ])('refuses %s given by two manifests', (_name, second, message) => {
    const first: Manifest = {
      name: 'a',
      routes: [shellRoute('/x', 'XPage')],
      pages: { XPage: page },
      help: { '/x': help },
      nav: [{ group: 'main', order: 10, item: { to: '/x', label: 'nav.x', icon: 'house' } }],
    };
    expect(() => composeApp([first, second])).toThrow(message);
  });

  it('composes the application: every built page has a route, every help key a route', () => {
    const app = composeApp(kManifests);
    const patterns = new Set(app.routes.flatMap((r) => r.paths));
    const routed = new Set(app.routes.map((r) => r.page));
    expect(Object.keys(app.pages).filter((id) => !routed.has(id))).toEqual([]);
    expect(Object.keys(app.help).filter((key) => !key.startsWith('modal:') && !patterns.has(key))).toEqual([]);
    expect(app.navGroups.flatMap((g) => g.items).filter((item) => !patterns.has(item.to))).toEqual([]);
  });
});
