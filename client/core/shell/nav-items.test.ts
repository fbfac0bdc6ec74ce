import { describe, expect, it } from 'vitest';
import { activeItemPath, formatCounter, type NavGroup, type NavItem } from './nav-items';

describe('counters', () => {
  it.each<[unknown, string | null]>([
    [0, null],
    [-3, null],
    [undefined, null],
    ['x', null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('%j reads %j', (value, text) => {
    expect(formatCounter(value)).toBe(text);
  });
});

describe('the highlighted item', () => {
  const item = (to: string): NavItem => ({ to, label: 'x', icon: 'anchor' });
  const groups: NavGroup[] = [
    { id: 'main', items: [item('/armateur'), item('/armateur/voyages'), item('/armateur/disponibilites'), item('/armateur/disponibilites/envoi')] },
    { id: 'fleet', label: 'g', items: [item('/armateur/bateaux')] },
  ];
  it.each([
    ['/armateur', '/armateur'],
    ['/armateur/voyages', '/armateur/voyages'],
    ['/armateur/voyages/12/itineraire', '/armateur/voyages'],
    ['/armateur/bateaux/4/equipements', '/armateur/bateaux'],
    ['/armateur/disponibilites/envoi', '/armateur/disponibilites/envoi'],
    ['/armateur/disponibilites/autre', '/armateur/disponibilites'],
    ['/armateur/voyages-archive', '/armateur'],
    ['/profil', null],
  ])('%s highlights %s', (pathname, expected) => {
    expect(activeItemPath(pathname, groups)).toBe(expected);
  });
});
