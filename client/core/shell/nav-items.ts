// The side navigation: its groups, the items the manifests give them, and the rules that hide an
// item.

import type { IconName } from '../ui/icons';

export type CounterId = 'messages' | 'alerts' | 'vigie' | 'annonces' | 'charterShares';

export interface NavItem {
  to: string;
  /** Translation key of the label. */
  label: string;
  icon: IconName;
  permission?: string;
  anyPermission?: readonly string[];
  requiresOwnerOrAdmin?: boolean;
  /** Members of an organisation of this type pass the owner-or-admin rule whatever their role. */
  openToAllMembersOfType?: string;
  orgType?: string;
  hiddenForOrgType?: string;
  charterAccess?: boolean;
  charterReceivesAvailability?: boolean;
  /** Name of an option of the accountant-firm link that must be true. */
  firmOption?: string;
  counter?: CounterId;
  /** One of the few items an accountant firm's members see. */
  shownToAccountantFirm?: boolean;
}

export interface NavGroup {
  id: string;
  /** Translation key of the title; the first group has none and is always open. */
  label?: string;
  items: readonly NavItem[];
}

export const kAccountantFirm = 'cabinet_comptable';
export const kCharterer = 'affreteur';

/** The groups of the side navigation in display order; the first has no title and is always open. */
export const kNavGroupFrame = [
  { id: 'main' },
  { id: 'stats', label: 'nav.group_stats' },
  { id: 'maintenance', label: 'nav.group_maintenance' },
  { id: 'documents', label: 'nav.group_documents' },
  { id: 'team', label: 'nav.group_team' },
  { id: 'organization', label: 'nav.group_organization' },
] as const satisfies readonly Omit<NavGroup, 'items'>[];

export type NavGroupId = (typeof kNavGroupFrame)[number]['id'];

let registeredGroups: readonly NavGroup[] = [];

/** The navigation the application composed from its manifests. */
export function setNavGroups(groups: readonly NavGroup[]): void {
  registeredGroups = groups;
}

export function navGroups(): readonly NavGroup[] {
  return registeredGroups;
}

/** What the visibility rules look at. */
export interface NavContext {
  orgType: string | null;
  role: string | null;
  permissions: ReadonlySet<string>;
  /** GET /api/charter/involved, or null while unknown. */
  charter: { involved?: boolean; receives_availability?: boolean } | null;
  /** GET /api/accountant/firm-options, or null while unknown (never asked by accountant firms). */
  firmOptions: Record<string, unknown> | null;
}

function passesPermissions(item: NavItem, permissions: ReadonlySet<string>): boolean {
  if (permissions.size === 0) return true;
  if (item.permission && !permissions.has(item.permission)) return false;
  if (item.anyPermission && !item.anyPermission.some((p) => permissions.has(p))) return false;
  return true;
}

export function isItemVisible(item: NavItem, ctx: NavContext): boolean {
  if (ctx.orgType === kAccountantFirm && !item.shownToAccountantFirm) return false;
  if (item.requiresOwnerOrAdmin && ctx.role !== 'org_owner' && ctx.role !== 'org_admin') {
    if (!item.openToAllMembersOfType || item.openToAllMembersOfType !== ctx.orgType) return false;
  }
  if (!passesPermissions(item, ctx.permissions)) return false;
  if (item.orgType && item.orgType !== ctx.orgType) return false;
  if (item.hiddenForOrgType && item.hiddenForOrgType === ctx.orgType) return false;
  if (item.charterAccess && ctx.orgType !== kCharterer && ctx.charter?.involved !== true) return false;
  if (item.charterReceivesAvailability && ctx.charter?.receives_availability !== true) return false;
  if (item.firmOption && ctx.firmOptions?.[item.firmOption] !== true) return false;
  return true;
}

/** The groups with their visible items; a group left without items is dropped. */
export function visibleGroups(ctx: NavContext, groups: readonly NavGroup[] = navGroups()): NavGroup[] {
  return groups
    .map((group) => ({ ...group, items: group.items.filter((item) => isItemVisible(item, ctx)) }))
    .filter((group) => group.items.length > 0);
}

/** True when the path is the item's or below it ("/armateur/bateaux/4" is below "/armateur/bateaux"). */
export function isAtOrBelow(pathname: string, to: string): boolean {
  return pathname === to || pathname.startsWith(`${to}/`);
}

/**
 * The item to highlight for the current page: the one whose path is the page's or the nearest
 * above it ("/armateur/bateaux/4/equipements" highlights "/armateur/bateaux"), or null.
 */
export function activeItemPath(pathname: string, groups: readonly NavGroup[]): string | null {
  let best: string | null = null;
  for (const group of groups) {
    for (const item of group.items) {
      if (isAtOrBelow(pathname, item.to) && (best === null || item.to.length > best.length)) best = item.to;
    }
  }
  return best;
}

/** The titled group holding the current page, or null. */
export function groupOfPath(pathname: string, groups: readonly NavGroup[]): string | null {
  for (const group of groups) {
    if (!group.label) continue;
    if (group.items.some((item) => isAtOrBelow(pathname, item.to))) return group.id;
  }
  return null;
}

/** "99+" above 99, nothing at 0 or below. */
export function formatCounter(value: unknown): string | null {
  const n = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(n) || n <= 0) return null;
  return n > 99 ? '99+' : String(Math.floor(n));
}
