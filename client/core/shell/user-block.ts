// How the signed-in person is shown at the top of the navigation.
import i18n from '../i18n/i18n';
import type { Role, User } from '../session/session-types';

export function initials(user: Pick<User, 'firstName' | 'lastName'>): string {
  return `${user.firstName.trim().charAt(0)}${user.lastName.trim().charAt(0)}`.toUpperCase();
}

/** "M. Julien Roussel", "Mme Hélène Marchand"; the civility "M" is shown "M.". */
export function displayName(user: Pick<User, 'civility' | 'firstName' | 'lastName'>): string {
  const civility = user.civility === 'M' ? 'M.' : user.civility;
  return [civility, user.firstName, user.lastName].filter((part) => part && part.trim()).join(' ');
}

/**
 * The first role: a system role under its translated base role (its stored name is French), an
 * organisation's own role under the name it was given; else the translated base role.
 */
export function roleLabel(user: Pick<User, 'role'>, roles: readonly Role[]): string {
  const first = roles[0];
  if (first?.is_system === true && typeof first.system_code === 'string' && i18n.exists(`role.${first.system_code}`)) return i18n.t(`role.${first.system_code}`);
  if (typeof first?.name === 'string' && first.name.trim()) return first.name;
  const key = `role.${user.role}`;
  return i18n.exists(key) ? i18n.t(key) : user.role;
}
