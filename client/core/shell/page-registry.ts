// Where each page of the route table is built. A screen adds one line here when it exists:
//   BoatsListPage: () => import('../../fleet/boats-list-page'),
// (the module's default export is the page). A page without a line shows its title and a note
// that the screen is not available yet.
import type { ComponentType } from 'react';

export type PageModule = { default: ComponentType };
export type PageLoader = () => Promise<PageModule>;

export const kPageModules: Readonly<Record<string, PageLoader>> = {
  LoginPage: () => import('../session/login-page'),
  DiagPage: () => import('../session/diag-page'),
  InvitationAcceptPage: () => import('../session/invitation-page'),
  PasswordResetPage: () => import('../session/password-reset-page'),
  WelcomePage: () => import('../session/welcome-page'),
  ArmateurDashboardPage: () => import('../../machine/dashboard-page'),
  MyOrganizationPage: () => import('../../machine/organization-page'),
  BoatsListPage: () => import('../../fleet/boats-list-page'),
  BoatDetailPage: () => import('../../fleet/boat-detail-page'),
  BoatEquipmentsPage: () => import('../../fleet/boat-equipments-page'),
  VoyagesListPage: () => import('../../voyages/voyages-list-page'),
  VoyageRouteEditorPage: () => import('../../voyages/voyage-route-editor-page'),
};
