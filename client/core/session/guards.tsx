// Route guards: RequireAuth (signed in, optionally a permission), BatelierRedirect (old
// "/batelier/…" links) and the start redirect for "/" and unknown paths.
import type { ReactNode } from 'react';
import { Navigate, Outlet, useLocation } from 'react-router';
import { Loading } from '../ui/loading';
import { useSession } from './session';
import { kShellPaths } from '../shell/shell-paths';

/**
 * Whether a permission rule lets the user through. An empty permission set lets everything
 * through (display rule only: the service checks every call).
 */
export function passesPermission(
  permissions: ReadonlySet<string>,
  permission?: string,
  anyPermission?: readonly string[],
): boolean {
  if (permissions.size === 0) return true;
  if (!permission && !anyPermission?.length) return true;
  return (!!permission && permissions.has(permission)) || !!anyPermission?.some((p) => permissions.has(p));
}

export interface RequireAuthProps {
  permission?: string;
  anyPermission?: readonly string[];
  children?: ReactNode;
}

export function RequireAuth({ permission, anyPermission, children }: RequireAuthProps) {
  const initialized = useSession((s) => s.initialized);
  const user = useSession((s) => s.user);
  const permissions = useSession((s) => s.permissions);
  const location = useLocation();
  if (!initialized) return <Loading />;
  if (!user) return <Navigate to={kShellPaths.login.to()} replace state={{ from: location }} />;
  if (!passesPermission(permissions, permission, anyPermission)) return <Navigate to={kShellPaths.home.to()} replace />;
  return <>{children ?? <Outlet />}</>;
}

/** "/batelier/voyages/12?tab=log#x" → "/armateur/voyages/12?tab=log#x". */
export function batelierTarget(pathname: string, search: string, hash: string): string {
  return `${pathname.replace(/^\/batelier(?=\/|$)/, kShellPaths.home.to())}${search}${hash}`;
}

export function BatelierRedirect() {
  const { pathname, search, hash } = useLocation();
  return <Navigate to={batelierTarget(pathname, search, hash)} replace />;
}

export function StartRedirect() {
  const initialized = useSession((s) => s.initialized);
  const user = useSession((s) => s.user);
  if (!initialized) return <Loading />;
  return <Navigate to={user ? kShellPaths.home.to() : kShellPaths.login.to()} replace />;
}
