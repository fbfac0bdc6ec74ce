import { render, screen, waitFor, cleanup } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { createBaseResolver, setBaseResolver } from '../api/api-base';
import { kSessionKey } from '../api/query-cache';
import { BatelierRedirect, batelierTarget, passesPermission, RequireAuth, StartRedirect } from './guards';
import { session } from './session';

function Where() {
  const { pathname, search, hash } = useLocation();
  return <p data-testid="where">{`${pathname}${search}${hash}`}</p>;
}

function renderAt(path: string, permission?: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/batelier/*" element={<BatelierRedirect />} />
        <Route path="/" element={<StartRedirect />} />
        <Route
          path="/armateur/bateaux"
          element={
            <RequireAuth permission={permission}>
              <p>bateaux</p>
            </RequireAuth>
          }
        />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

async function signedInWith(permissions: string[]) {
  localStorage.setItem(kSessionKey, JSON.stringify({ user: { id: 'u1', organizationId: 'o1', firstName: 'A', lastName: 'B', role: 'manager' }, permissions }));
  await session.hydrate();
}

describe('route guards', () => {
  beforeAll(() => setBaseResolver(createBaseResolver({ candidates: ['http://127.0.0.1:9'] })));
  afterEach(async () => {
    cleanup();
    await session.logout();
  });

  it.each([
    ['/batelier/voyages/12', '?tab=log', '', '/armateur/voyages/12?tab=log'],
    ['/batelier', '', '#top', '/armateur#top'],
    ['/batelier/voyages', '?a=1&b=2', '#x', '/armateur/voyages?a=1&b=2#x'],
    ['/bateliers/x', '', '', '/bateliers/x'],
  ])('%s%s%s → %s', (path, search, hash, target) => {
    expect(batelierTarget(path, search, hash)).toBe(target);
  });

  it('BatelierRedirect keeps the query and the fragment', async () => {
    renderAt('/batelier/voyages/12?tab=log#evenements');
    expect((await screen.findByTestId('where')).textContent).toBe('/armateur/voyages/12?tab=log#evenements');
  });

  it.each<[string[], string | undefined, readonly string[] | undefined, boolean]>([
    [[], 'boat:view', undefined, true],
    [['boat:view'], 'boat:view', undefined, true],
    [['voyage:view'], 'boat:view', undefined, false],
    [['voyage:view'], undefined, undefined, true],
    [['maintenance:view'], undefined, ['inventory:view', 'maintenance:view'], true],
    [['voyage:view'], undefined, ['inventory:view', 'maintenance:view'], false],
  ])('permissions %j, needing %s or any of %j → %s', (held, permission, any, expected) => {
    expect(passesPermission(new Set(held), permission, any)).toBe(expected);
  });

  it('sends a visitor to /login, a user without the permission to /armateur, and lets an empty set through', async () => {
    await session.hydrate();
    renderAt('/armateur/bateaux', 'boat:view');
    expect((await screen.findByTestId('where')).textContent).toBe('/login');
    cleanup();

    await signedInWith(['voyage:view']);
    renderAt('/armateur/bateaux', 'boat:view');
    expect((await screen.findByTestId('where')).textContent).toBe('/armateur');
    cleanup();

    await signedInWith([]);
    renderAt('/armateur/bateaux', 'boat:view');
    expect(await screen.findByText('bateaux')).toBeTruthy();
    expect(session.can('boat:view')).toBe(false);
  });

  it('the start redirect follows the session', async () => {
    await session.hydrate();
    renderAt('/');
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/login'));
    cleanup();
    await signedInWith(['voyage:view']);
    renderAt('/');
    expect((await screen.findByTestId('where')).textContent).toBe('/armateur');
  });
});
