import { describe, expect, it } from 'vitest';
import { groupOfPath, isItemVisible, visibleGroups, type NavContext } from '../core/shell/nav-items';
import { composeApp } from './compose';
import { kManifests } from './manifests';

// The navigation the application composes, under core's visibility rules.
const kNavGroups = composeApp(kManifests).navGroups;
const all = kNavGroups.flatMap((g) => g.items);
const everyPermission = new Set(all.flatMap((i) => [i.permission, ...(i.anyPermission ?? [])]).filter((p): p is string => !!p));

function ctx(over: Partial<NavContext> = {}): NavContext {
  return { orgType: 'shipowner', role: 'org_owner', permissions: everyPermission, charter: { involved: false, receives_availability: false }, firmOptions: {}, ...over };
}

const visiblePaths = (c: NavContext) => visibleGroups(c, kNavGroups).flatMap((g) => g.items.map((i) => i.to));
const visible = (to: string, c: NavContext) => isItemVisible(all.find((i) => i.to === to)!, c);

describe('navigation visibility', () => {
  it.each<[string, Partial<NavContext>]>([
    ['with every permission', {}],
    ['with no permission at all', { permissions: new Set() }],
    ['as a plain member', { role: 'accountant' }],
  ])('an accountant firm sees only the six whitelisted items, %s', (_name, over) => {
    const paths = visiblePaths(ctx({ orgType: 'cabinet_comptable', ...over }));
    const expected = ['/armateur', '/armateur/messages', '/armateur/cabinet-comptable', '/armateur/cabinet-flotte', '/armateur/equipe', '/armateur/mon-organisation'];
    if (over.role === 'accountant') {
      // "Équipe" needs an owner or administrator; "Mon organisation" is open to every member of a firm.
      expect(paths).toEqual(expected.filter((p) => p !== '/armateur/equipe'));
    } else {
      expect(paths).toEqual(expected);
    }
  });

  it.each<[string, string, Partial<NavContext>, boolean]>([
    // owner-or-admin rule
    ['team for an owner', '/armateur/equipe', {}, true],
    ['team for an administrator', '/armateur/equipe', { role: 'org_admin' }, true],
    ['team for a manager', '/armateur/equipe', { role: 'manager' }, false],
    ['my organisation for a shipowner manager', '/armateur/mon-organisation', { role: 'manager' }, false],
    ['fuel for a captain', '/armateur/carburant', { role: 'capitaine' }, false],
    // permissions: an empty set lets everything through, else the permission is needed
    ['voyages without voyage:view', '/armateur/voyages', { permissions: new Set(['boat:view']) }, false],
    ['voyages with an empty permission set', '/armateur/voyages', { permissions: new Set() }, true],
    ['alerts with any one of its permissions', '/armateur/alertes', { permissions: new Set(['maintenance:view']) }, true],
    ['alerts with none of its permissions', '/armateur/alertes', { permissions: new Set(['boat:view']) }, false],
    ['procedures with any permission set', '/armateur/demarches', { permissions: new Set(['boat:view']) }, true],
    // organisation types
    ['chartered boats at a shipowner', '/armateur/affretes', {}, false],
    ['chartered boats at a charterer', '/armateur/affretes', { orgType: 'affreteur' }, true],
    ['firm screens at a shipowner', '/armateur/cabinet-comptable', {}, false],
    // charter access
    ['charter sharing without involvement', '/armateur/partages', {}, false],
    ['charter sharing when involved', '/armateur/partages', { charter: { involved: true } }, true],
    ['charter sharing at a charterer', '/armateur/partages', { orgType: 'affreteur', charter: null }, true],
    ['charter sharing involved but not owner', '/armateur/partages', { charter: { involved: true }, role: 'manager' }, false],
    ['partner availability when received', '/armateur/disponibilites-partenaires', { charter: { receives_availability: true } }, true],
    ['partner availability while unknown', '/armateur/disponibilites-partenaires', { charter: null }, false],
    // firm options
    ['profitability without the option', '/armateur/rentabilite', {}, false],
    ['profitability while options are unknown', '/armateur/rentabilite', { firmOptions: null }, false],
    ['profitability with the option', '/armateur/rentabilite', { firmOptions: { profitability: true } }, true],
    ['profitability with the option as text', '/armateur/rentabilite', { firmOptions: { profitability: 'true' } }, false],
    ['company profitability with the option', '/armateur/rentabilite-entreprise', { firmOptions: { profitability: true } }, true],
  ])('%s', (_name, to, over, expected) => {
    expect(visible(to, ctx(over))).toBe(expected);
  });

  it('drops a group left without items and keeps the display order', () => {
    const groups = visibleGroups(ctx({ permissions: new Set(['voyage:view', 'letter:view']), role: 'manager' }), kNavGroups);
    expect(groups.map((g) => g.id)).toEqual(['main', 'documents']);
    expect(groups[0].items.map((i) => i.to)).toEqual(['/armateur', '/armateur/vigie', '/armateur/annonces', '/armateur/voyages', '/armateur/flotte']);
    expect(groups[1].items.map((i) => i.to)).toEqual(['/armateur/lettres', '/armateur/demarches']);
  });

  it.each([
    ['/armateur/inventaire/dashboard', 'maintenance'],
    ['/armateur/factures/12', 'documents'],
    ['/armateur/analytics/explorer/v/3', 'stats'],
    ['/armateur/voyages/4', null],
    ['/armateur/facturesX', null],
  ])('the page %s belongs to the group %s', (path, group) => {
    expect(groupOfPath(path, kNavGroups)).toBe(group);
  });
});
