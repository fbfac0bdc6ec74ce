// The paths the shell itself owns: the bare pages of the session, the start page after signing
// in (its page comes from a subsystem), the profile and the game linked from the side navigation.
import { routePath } from './route-path';

export const kShellPaths = {
  login: routePath('/login'),
  diag: routePath('/diag'),
  activate: routePath('/activate/:token'),
  invitation: routePath('/inviter/:token'),
  passwordReset: routePath('/reset-password/:token'),
  welcome: routePath('/welcome'),
  home: routePath('/armateur'),
  profile: routePath('/profil'),
  game: routePath('/armateur/jeu'),
} as const;
