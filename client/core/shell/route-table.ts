// Every URL path of the client with its page, guard and frame. Paths listed together share a
// page. The pages themselves are found in page-registry.ts; a page not built yet shows its title
// and says so.

export type Frame = 'bare' | 'shell';

export type Guard =
  | { kind: 'none' }
  | { kind: 'signedIn' }
  | { kind: 'permission'; permission: string }
  | { kind: 'anyPermission'; anyPermission: readonly string[] };

export interface PageRoute {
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

const none: Guard = { kind: 'none' };
const signedIn: Guard = { kind: 'signedIn' };
const needs = (permission: string): Guard => ({ kind: 'permission', permission });

function shell(path: string | readonly string[], page: string, guard: Guard = signedIn, extra: Partial<PageRoute> = {}): PageRoute {
  return { paths: typeof path === 'string' ? [path] : path, page, guard, frame: 'shell', ...extra };
}

function bare(path: string | readonly string[], page: string, guard: Guard = none): PageRoute {
  return { paths: typeof path === 'string' ? [path] : path, page, guard, frame: 'bare' };
}

export const kPageRoutes: readonly PageRoute[] = [
  bare('/login', 'LoginPage'),
  bare('/diag', 'DiagPage'),
  bare('/confidentialite', 'PrivacyPolicyPage'),
  bare('/mentions-legales', 'LegalNoticePage'),
  bare(['/activate/:token', '/inviter/:token'], 'InvitationAcceptPage'),
  bare('/reset-password/:token', 'PasswordResetPage'),
  bare('/suivi/:token', 'PublicTrackingPage'),
  bare(['/disponibilites/:token', '/disponibilites/:token/desinscription'], 'PublicAvailabilityPage'),
  bare('/welcome', 'WelcomePage', signedIn),
  shell('/armateur', 'ArmateurDashboardPage'),
  shell('/armateur/vigie', 'VigiePage'),
  shell('/armateur/annonces', 'AnnoncesPage'),
  shell('/armateur/voyages', 'VoyagesListPage', needs('voyage:view')),
  shell('/armateur/voyages/:id', 'BatelierVoyageDetailPage', needs('voyage:view')),
  shell('/armateur/voyages/:id/itineraire', 'VoyageRouteEditorPage', needs('voyage:view')),
  shell('/armateur/voyages/:id/carte', 'VoyageMapPage', needs('voyage:view'), { remountOn: 'id' }),
  shell('/armateur/voyages/:id/stats', 'VoyageStatsPage', needs('voyage:view')),
  shell('/armateur/voyages/:id/photos', 'VoyagePhotosPage', needs('voyage:view')),
  shell('/armateur/voyages/:id/documents', 'VoyageDocumentsPage', needs('voyage:view')),
  shell('/armateur/voyages/:id/conditions', 'VoyageConditionsPage', needs('voyage:view')),
  shell('/armateur/flotte', 'FleetMapPage', needs('voyage:view')),
  shell('/armateur/statistiques-flotte', 'FleetStatsPage', needs('analytics:view')),
  shell('/armateur/livre-de-bord', 'LogbookRegulatoryPage', needs('logbook_regulatory:view')),
  shell('/armateur/jeu', 'PasseDuJourPage'),
  shell('/armateur/equipe-temps', 'CrewTimeStatsPage', needs('user:view')),
  shell('/armateur/bateaux', 'BoatsListPage', needs('boat:view')),
  shell('/armateur/bateaux/:id', 'BoatDetailPage', needs('boat:view')),
  shell('/armateur/bateaux/:id/equipements', 'BoatEquipmentsPage', needs('boat:view')),
  shell('/armateur/disponibilites', 'FleetAvailabilityPage', needs('boat:view')),
  shell('/armateur/disponibilites/envoi', 'AvailabilityBroadcastPage', needs('boat:update')),
  shell('/armateur/disponibilites-partenaires', 'CharterAvailabilityPage', needs('boat:view')),
  shell('/armateur/affretes', 'CharterBoatsPage', needs('boat:view')),
  shell('/armateur/affretes/:boatId', 'CharterBoatDetailPage', needs('boat:view')),
  shell('/armateur/affretes/:boatId/voyages/:voyageId', 'CharterVoyagePage', needs('boat:view')),
  shell('/armateur/partages', 'CharterSettingsPage', needs('organization:update')),
  shell('/armateur/contrats', 'ContractsListPage', needs('contract:view')),
  shell('/armateur/contrats/:id', 'ContractDetailPage', needs('contract:view')),
  shell('/armateur/partenaires', 'PartnersListPage', needs('partner:view')),
  shell('/armateur/lettres', 'LettersOfVoyagePage', needs('letter:view')),
  shell('/armateur/lettres/:id', 'LetterOfVoyageDetailPage', needs('letter:view')),
  shell('/armateur/factures', 'InvoicesPage', needs('invoice:view')),
  shell('/armateur/factures/:id', 'InvoiceDetailPage', needs('invoice:view')),
  shell('/armateur/factures-appro', 'SupplyInvoicesPage', needs('supply_invoice:view')),
  shell('/armateur/rentabilite', 'ProfitabilityPage', needs('voyage:view')),
  shell('/armateur/rentabilite-entreprise', 'ProfitabilityCompanyPage', needs('organization:update')),
  shell('/armateur/statistiques', 'StatisticsHubPage', needs('analytics:view')),
  shell('/armateur/statistiques/:domain', 'StatisticsDomainPage', needs('analytics:view')),
  shell('/armateur/analytics/explorer', 'AnalyticsSavedViewsPage', needs('analytics:view')),
  shell(['/armateur/analytics/explorer/new', '/armateur/analytics/explorer/v/:viewId'], 'AnalyticsExplorerPage', needs('analytics:view')),
  shell('/armateur/analytics/rentabilite', 'AnalyticsProfitabilityPage', needs('analytics:view')),
  shell('/armateur/analytics/cargaisons', 'AnalyticsCargoPage', needs('analytics:view')),
  shell('/armateur/analytics/ca-bateau', 'AnalyticsRevenuePerBoatPage', needs('analytics:view')),
  shell('/armateur/analytics/temps-travail', 'AnalyticsWorkTimePage', needs('analytics:view')),
  shell('/armateur/analytics/csrd', 'AnalyticsCsrdPage', needs('csrd_export:run')),
  shell('/armateur/analytics/attestation-co2', 'AnalyticsCo2AttestationPage', needs('csrd_export:run')),
  shell('/armateur/certificats', 'OrganizationCertificatesPage', needs('certificate:view')),
  shell('/armateur/certificats-expirant', 'CertificatesExpiringPage', needs('certificate:view')),
  shell('/armateur/demarches', 'DemarchesPage'),
  shell('/armateur/carburant', 'FuelRefillsListPage', needs('fuel:view')),
  shell('/armateur/carburant/dashboard', 'FuelDashboardPage', needs('fuel:view')),
  shell('/armateur/alertes', 'AlertsPage', { kind: 'anyPermission', anyPermission: ['inventory:view', 'maintenance:view', 'certificate:view'] }),
  shell('/armateur/inventaire', 'InventoryCatalogPage', needs('inventory:view')),
  shell('/armateur/inventaire/dashboard', 'InventoryDashboardPage', needs('inventory:view')),
  shell('/armateur/mouvements-stock', 'StockMovementsPage', needs('inventory:view')),
  shell('/armateur/fournisseurs', 'SuppliersListPage', needs('inventory:view')),
  shell('/armateur/interventions', 'InterventionsPage', needs('intervention:view')),
  shell('/armateur/maintenance', 'MaintenancePage', needs('maintenance:view')),
  shell('/armateur/messages', 'MessagesPage', needs('messaging:use')),
  shell('/armateur/boite-de-reception', 'InboundEmailsPage', needs('inbound_email:view')),
  shell('/armateur/avis/:fullId', 'NoticeDetailPage'),
  shell('/armateur/missions', 'MissionsListPage', needs('mission:view')),
  shell('/armateur/missions/:id', 'MissionDetailPage', needs('mission:view')),
  shell('/armateur/rapports', 'CustomReportsListPage', needs('custom_report:view')),
  shell('/armateur/rapports/:id', 'CustomReportDetailPage', needs('custom_report:view')),
  shell('/armateur/equipe', 'UsersListPage', needs('user:view')),
  shell('/armateur/equipe/:userId', 'UserDetailPage', needs('user:view')),
  shell('/armateur/roles', 'RolesPage', needs('role:view')),
  shell('/armateur/mon-organisation', 'MyOrganizationPage', needs('organization:view')),
  shell('/armateur/parametres/co2', 'Co2SettingsPage', needs('organization:view')),
  shell('/armateur/parametres/audit-log', 'AuditLogPage', needs('audit_log:view')),
  shell('/armateur/parametres/api-keys', 'ApiKeysPage', needs('api_key:view')),
  shell('/armateur/parametres/webhooks', 'WebhooksPage', needs('webhook:manage')),
  shell('/armateur/cabinet-comptable', 'AccountantSettingsPage', needs('organization:view')),
  shell('/armateur/cabinet-comptable/:ownerOrgId', 'AccountantClientPage', needs('organization:view')),
  shell('/armateur/cabinet-flotte', 'AccountantFleetPage', needs('organization:view')),
  shell('/armateur/consommation-ia', 'AiUsagePage', needs('billing:view')),
  shell('/profil', 'ProfilePage'),
];

export const kRedirects: readonly RedirectRoute[] = [
  { path: '/cgv', to: '/login' },
  { path: '/armateur/alertes-stock', to: '/armateur/alertes' },
];

/** Every page id of the table, once. */
export function pageIds(): string[] {
  return [...new Set(kPageRoutes.map((route) => route.page))];
}
