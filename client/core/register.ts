// Core's own pages in the application: sign-in (in the main script), diagnostics, invitation,
// password reset and the welcome page, with their help.
import { kShellHelp } from './help/shell-help';
import LoginPage from './session/login-page';
import { bareRoute, kSignedIn, type Manifest } from './shell/manifest';
import { eagerPage } from './shell/page-registry';
import { kShellPaths } from './shell/shell-paths';

export const kCoreManifest: Manifest = {
  name: 'core',
  routes: [
    bareRoute(kShellPaths.login, 'LoginPage'),
    bareRoute(kShellPaths.diag, 'DiagPage'),
    bareRoute([kShellPaths.activate, kShellPaths.invitation], 'InvitationAcceptPage'),
    bareRoute(kShellPaths.passwordReset, 'PasswordResetPage'),
    bareRoute(kShellPaths.welcome, 'WelcomePage', kSignedIn),
  ],
  redirects: [{ path: '/cgv', to: kShellPaths.login.to() }],
  pages: {
    // The first screen of most visits: drawn without waiting for a chunk.
    LoginPage: eagerPage(LoginPage),
    DiagPage: () => import('./session/diag-page'),
    InvitationAcceptPage: () => import('./session/invitation-page'),
    PasswordResetPage: () => import('./session/password-reset-page'),
    WelcomePage: () => import('./session/welcome-page'),
  },
  help: kShellHelp,
};
