// The side navigation: its groups and items in display order, and the rules that hide an item.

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
}

export interface NavGroup {
  id: string;
  /** Translation key of the title; the first group has none and is always open. */
  label?: string;
  items: readonly NavItem[];
}

export const kAccountantFirm = 'cabinet_comptable';
export const kCharterer = 'affreteur';

/** The only items an accountant firm's members see. */
export const kAccountantFirmWhitelist: readonly string[] = [
  '/armateur',
  '/armateur/cabinet-comptable',
  '/armateur/cabinet-flotte',
  '/armateur/messages',
  '/armateur/equipe',
  '/armateur/mon-organisation',
];

const ownerOrAdmin = { requiresOwnerOrAdmin: true } as const;

export const kNavGroups: readonly NavGroup[] = [
  {
    id: 'main',
    items: [
      { to: '/armateur', label: 'nav.dashboard', icon: 'house' },
      { to: '/armateur/vigie', label: 'nav.vigie', icon: 'lifebuoy', counter: 'vigie' },
      { to: '/armateur/annonces', label: 'nav.annonces', icon: 'megaphone', counter: 'annonces' },
      { to: '/armateur/alertes', label: 'nav.alerts', icon: 'bell', anyPermission: ['inventory:view', 'maintenance:view', 'certificate:view'], counter: 'alerts' },
      { to: '/armateur/messages', label: 'nav.messages', icon: 'message', permission: 'messaging:use', counter: 'messages' },
      { to: '/armateur/boite-de-reception', label: 'nav.inbox', icon: 'inbox', permission: 'inbound_email:view' },
      { to: '/armateur/contrats', label: 'nav.contracts', icon: 'contract', permission: 'contract:view' },
      { to: '/armateur/missions', label: 'nav.missions', icon: 'wrench', permission: 'mission:view' },
      { to: '/armateur/voyages', label: 'nav.voyages', icon: 'ship', permission: 'voyage:view' },
      { to: '/armateur/disponibilites', label: 'nav.availability', icon: 'calendar', permission: 'boat:view' },
      { to: '/armateur/disponibilites/envoi', label: 'nav.availability_send', icon: 'send', permission: 'boat:update' },
      { to: '/armateur/livre-de-bord', label: 'nav.logbook', icon: 'book', permission: 'logbook_regulatory:view' },
      { to: '/armateur/bateaux', label: 'nav.boats', icon: 'anchor', permission: 'boat:view' },
      { to: '/armateur/flotte', label: 'nav.fleet_map', icon: 'map', permission: 'voyage:view' },
      { to: '/armateur/affretes', label: 'nav.charter_boats', icon: 'sailboat', permission: 'boat:view', orgType: kCharterer },
      { to: '/armateur/partages', label: 'nav.charter_shares', icon: 'handshake', permission: 'organization:update', ...ownerOrAdmin, charterAccess: true, counter: 'charterShares' },
      { to: '/armateur/cabinet-comptable', label: 'nav.accountant_firm', icon: 'receipt', permission: 'organization:view', orgType: kAccountantFirm },
      { to: '/armateur/cabinet-flotte', label: 'nav.accountant_fleet', icon: 'sailboat', permission: 'organization:view', orgType: kAccountantFirm },
      { to: '/armateur/rentabilite', label: 'nav.profitability', icon: 'calculator', permission: 'voyage:view', firmOption: 'profitability', hiddenForOrgType: kAccountantFirm },
      { to: '/armateur/rentabilite-entreprise', label: 'nav.profitability_company', icon: 'building', permission: 'organization:update', firmOption: 'profitability', hiddenForOrgType: kAccountantFirm },
      { to: '/armateur/disponibilites-partenaires', label: 'nav.partner_availability', icon: 'binoculars', permission: 'boat:view', charterReceivesAvailability: true },
    ],
  },
  {
    id: 'stats',
    label: 'nav.group_stats',
    items: [
      { to: '/armateur/statistiques', label: 'nav.statistics', icon: 'chart', permission: 'analytics:view' },
      { to: '/armateur/statistiques-flotte', label: 'nav.fleet_statistics', icon: 'lineChart', permission: 'analytics:view' },
      { to: '/armateur/analytics/explorer', label: 'nav.explorer', icon: 'search', permission: 'analytics:view' },
      { to: '/armateur/analytics/rentabilite', label: 'nav.client_profitability', icon: 'trend', permission: 'analytics:view' },
      { to: '/armateur/analytics/ca-bateau', label: 'nav.revenue_per_boat', icon: 'coins', permission: 'analytics:view' },
      { to: '/armateur/analytics/cargaisons', label: 'nav.cargo_analysis', icon: 'package', permission: 'analytics:view' },
      { to: '/armateur/analytics/temps-travail', label: 'nav.work_time', icon: 'timer', permission: 'analytics:view' },
      { to: '/armateur/analytics/csrd', label: 'nav.csrd', icon: 'leaf', permission: 'csrd_export:run' },
      { to: '/armateur/analytics/attestation-co2', label: 'nav.co2_attestation', icon: 'leaf', permission: 'csrd_export:run' },
      { to: '/armateur/rapports', label: 'nav.reports', icon: 'report', permission: 'custom_report:view' },
    ],
  },
  {
    id: 'maintenance',
    label: 'nav.group_maintenance',
    items: [
      { to: '/armateur/inventaire', label: 'nav.inventory', icon: 'clipboard', permission: 'inventory:view' },
      { to: '/armateur/inventaire/dashboard', label: 'nav.stock_dashboard', icon: 'chart', permission: 'inventory:view' },
      { to: '/armateur/mouvements-stock', label: 'nav.stock_movements', icon: 'movements', permission: 'inventory:view' },
      { to: '/armateur/fournisseurs', label: 'nav.suppliers', icon: 'factory', permission: 'inventory:view' },
      { to: '/armateur/factures-appro', label: 'nav.supply_invoices', icon: 'receipt', permission: 'supply_invoice:view' },
      { to: '/armateur/interventions', label: 'nav.interventions', icon: 'hammer', permission: 'intervention:view' },
      { to: '/armateur/maintenance', label: 'nav.maintenance', icon: 'settings', permission: 'maintenance:view' },
    ],
  },
  {
    id: 'documents',
    label: 'nav.group_documents',
    items: [
      { to: '/armateur/lettres', label: 'nav.letters', icon: 'mail', permission: 'letter:view' },
      { to: '/armateur/factures', label: 'nav.invoices', icon: 'receipt', permission: 'invoice:view' },
      { to: '/armateur/certificats', label: 'nav.documents', icon: 'document', permission: 'certificate:view' },
      { to: '/armateur/demarches', label: 'nav.procedures', icon: 'folder' },
    ],
  },
  {
    id: 'team',
    label: 'nav.group_team',
    items: [
      { to: '/armateur/equipe', label: 'nav.team', icon: 'users', permission: 'user:view', ...ownerOrAdmin },
      { to: '/armateur/partenaires', label: 'nav.partners', icon: 'handshake', permission: 'partner:view' },
      { to: '/armateur/roles', label: 'nav.roles', icon: 'shield', permission: 'role:view', ...ownerOrAdmin },
    ],
  },
  {
    id: 'organization',
    label: 'nav.group_organization',
    items: [
      { to: '/armateur/mon-organisation', label: 'nav.my_organization', icon: 'landmark', permission: 'organization:view', ...ownerOrAdmin, openToAllMembersOfType: kAccountantFirm },
      { to: '/armateur/parametres/co2', label: 'nav.co2', icon: 'globe', permission: 'organization:view' },
      { to: '/armateur/carburant', label: 'nav.fuel', icon: 'fuel', permission: 'fuel:view', ...ownerOrAdmin },
      { to: '/armateur/parametres/audit-log', label: 'nav.audit_log', icon: 'scroll', permission: 'audit_log:view', ...ownerOrAdmin },
      { to: '/armateur/parametres/api-keys', label: 'nav.api_keys', icon: 'key', permission: 'api_key:view', ...ownerOrAdmin },
      { to: '/armateur/parametres/webhooks', label: 'nav.webhooks', icon: 'webhook', permission: 'webhook:manage', ...ownerOrAdmin },
    ],
  },
];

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
  if (ctx.orgType === kAccountantFirm && !kAccountantFirmWhitelist.includes(item.to)) return false;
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
export function visibleGroups(ctx: NavContext, groups: readonly NavGroup[] = kNavGroups): NavGroup[] {
  return groups
    .map((group) => ({ ...group, items: group.items.filter((item) => isItemVisible(item, ctx)) }))
    .filter((group) => group.items.length > 0);
}

/** True when the path is the item's or below it ("/armateur/bateaux/4" is below "/armateur/bateaux"). */
export function isAtOrBelow(pathname: string, to: string): boolean {
  return pathname === to || pathname.startsWith(`${to}/`);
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
