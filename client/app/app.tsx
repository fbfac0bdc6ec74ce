// The root of the application: the composed route table drawn with its guards and frames. Shell pages
// sit inside the signed-in frame (side navigation, banners, overlays); bare pages stand alone.
import type { ReactNode } from 'react';
import { BrowserRouter, Navigate, Route, Routes } from 'react-router';
import { BatelierRedirect, RequireAuth, StartRedirect } from '../core/session/guards';
import { AppShell } from '../core/shell/app-shell';
import { ErrorBoundary } from '../core/shell/error-boundary';
import { DialogHost } from '../core/shell/dialogs';
import type { Guard, PageRoute } from '../core/shell/manifest';
import { PageHost } from '../core/shell/page-host';
import { ToastHost } from '../core/ui/toast';
import type { ComposedApp } from './compose';

function guarded(guard: Guard, element: ReactNode): ReactNode {
  switch (guard.kind) {
    case 'none':
      return element;
    case 'signedIn':
      return <RequireAuth>{element}</RequireAuth>;
    case 'permission':
      return <RequireAuth permission={guard.permission}>{element}</RequireAuth>;
    case 'anyPermission':
      return <RequireAuth anyPermission={guard.anyPermission}>{element}</RequireAuth>;
  }
}

function routesOf(routes: readonly PageRoute[], frame: PageRoute['frame'], wrap: (route: PageRoute, page: ReactNode) => ReactNode) {
  return routes
    .filter((route) => route.frame === frame)
    .flatMap((route) =>
      route.paths.map((path) => (
        <Route key={path} path={path} element={wrap(route, <PageHost page={route.page} remountOn={route.remountOn} />)} />
      )),
    );
}

export function AppRoutes({ app }: { app: ComposedApp }) {
  return (
    <Routes>
      {routesOf(app.routes, 'bare', (route, page) => guarded(route.guard, <ErrorBoundary>{page}</ErrorBoundary>))}
      <Route
        element={
          <RequireAuth>
            <AppShell />
          </RequireAuth>
        }
      >
        {routesOf(app.routes, 'shell', (route, page) => guarded(route.guard, page))}
      </Route>
      {app.redirects.map((redirect) => (
        <Route key={redirect.path} path={redirect.path} element={<Navigate to={redirect.to} replace />} />
      ))}
      <Route path="/batelier/*" element={<BatelierRedirect />} />
      <Route path="*" element={<StartRedirect />} />
    </Routes>
  );
}

export function App({ app }: { app: ComposedApp }) {
  return (
    <BrowserRouter>
      <AppRoutes app={app} />
      <DialogHost />
      <ToastHost />
    </BrowserRouter>
  );
}
