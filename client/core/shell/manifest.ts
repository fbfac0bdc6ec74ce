// What a subsystem (and core itself) hands to the application: its routes with their pages, its
// navigation items, its help entries, the shell slots and overlays it fills and the links the
// shell may follow into it. The application composes the list of manifests at start; core reads
// the result through its registries and never imports a subsystem.
import type { ComponentType } from 'react';
import type { HelpEntry } from '../help/help-registry';
import type { NavGroupId, NavItem } from './nav-items';
import type { PageLoader } from './page-registry';
import type { ShellLinks } from './shell-links';
import type { ShellSlotName } from './shell-slots';

export type Frame = 'bare' | 'shell';

export type Guard =
  | { kind: 'none' }
  | { kind: 'signedIn' }
  | { kind: 'permission'; permission: string }
  | { kind: 'anyPermission'; anyPermission: readonly string[] };

export interface PageRoute {
  /** Paths listed together share a page. */
  paths: readonly string[];
  page: string;
  guard: Guard;
  frame: Frame;
  /** Draw the page afresh for each value of this path parameter. */
  remountOn?: string;
}

export interface RedirectRoute {
  path: string;
  to: string;
}

/** A navigation item, with its group and its place in the group (lower first). */
export interface NavEntry {
  group: NavGroupId;
  order: number;
  item: NavItem;
}

export interface Manifest {
  /** The subsystem's folder name. */
  name: string;
  routes?: readonly PageRoute[];
  redirects?: readonly RedirectRoute[];
  pages?: Readonly<Record<string, PageLoader>>;
  nav?: readonly NavEntry[];
  help?: Readonly<Record<string, HelpEntry>>;
  slots?: Partial<Record<ShellSlotName, ComponentType>>;
  overlays?: Readonly<Record<string, ComponentType>>;
  links?: ShellLinks;
}

export const kNoGuard: Guard = { kind: 'none' };
export const kSignedIn: Guard = { kind: 'signedIn' };
export const needs = (permission: string): Guard => ({ kind: 'permission', permission });
export const needsAny = (...anyPermission: string[]): Guard => ({ kind: 'anyPermission', anyPermission });

type Paths = string | { pattern: string } | readonly (string | { pattern: string })[];

function patterns(path: Paths): string[] {
  const list = Array.isArray(path) ? path : [path];
  return list.map((p: string | { pattern: string }) => (typeof p === 'string' ? p : p.pattern));
}

/** A page inside the signed-in frame (side navigation, banners). */
export function shellRoute(path: Paths, page: string, guard: Guard = kSignedIn, extra: Partial<PageRoute> = {}): PageRoute {
  return { paths: patterns(path), page, guard, frame: 'shell', ...extra };
}

/** A page standing alone (sign-in, public links). */
export function bareRoute(path: Paths, page: string, guard: Guard = kNoGuard): PageRoute {
  return { paths: patterns(path), page, guard, frame: 'bare' };
}
