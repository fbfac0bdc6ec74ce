// The sign-in page as static markup, drawn when the client is built (vite.config.ts writes it
// into login.html, which the service and the desktop host answer for /login): the form paints
// as soon as the page arrives, before the main script has loaded; the application then draws
// the same page over it.
import { renderToStaticMarkup } from 'react-dom/server';
import { MemoryRouter } from 'react-router';
import { registerHelp } from '../help/help-registry';
import { kShellHelp } from '../help/shell-help';
import '../i18n/i18n';
import { kShellPaths } from '../shell/shell-paths';
import LoginPage from './login-page';

export function renderLoginScreen(): string {
  registerHelp(kShellHelp);  // its help button, as the application draws it
  return renderToStaticMarkup(
    <MemoryRouter initialEntries={[kShellPaths.login.to()]}>
      <LoginPage />
    </MemoryRouter>,
  );
}
