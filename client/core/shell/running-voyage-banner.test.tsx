import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { MemoryRouter, Route, Routes, useNavigate } from 'react-router';
import { json, startLoopbackServer, type LoopbackServer } from '../../test-support/loopback-server';
import { createBaseResolver, setBaseResolver } from '../api/api-base';
import { kSessionKey } from '../api/query-cache';
import { session } from '../session/session';
import { RunningVoyageBanner } from './running-voyage-banner';
import { registerShellLinks } from './shell-links';

let goTo: (path: string) => void = () => undefined;
function Navigator() {
  goTo = useNavigate();
  return null;
}

describe('running-voyage banner', () => {
  let server: LoopbackServer;
  beforeAll(async () => {
    // The voyages subsystem gives the shell its voyage page.
    registerShellLinks({ voyage: (id) => `/armateur/voyages/${id}` });
    server = await startLoopbackServer();
    setBaseResolver(createBaseResolver({ candidates: [server.origin] }));
    // Inside the desktop host the PC's boat comes from the host's store.
    window.__HALOVARDE__ = { invoke: async (name: string) => (name === 'store.get' ? { boatId: 'boat-7' } : null) };
    localStorage.setItem(kSessionKey, JSON.stringify({ user: { id: 'u1', organizationId: 'o1', firstName: 'A', lastName: 'B', role: 'capitaine' }, permissions: [] }));
    // A service that cannot renew now keeps the stored session.
    server.handle((_request, response) => json(response, 503, { error: { code: 'DOWN', message: 'indisponible' } }));
    await session.hydrate();
  });
  afterAll(async () => {
    delete window.__HALOVARDE__;
    await server.close();
  });
  afterEach(cleanup);

  function show(path: string) {
    render(
      <QueryClientProvider client={new QueryClient()}>
        <MemoryRouter initialEntries={[path]}>
          <Navigator />
          <Routes>
            <Route path="*" element={<RunningVoyageBanner />} />
          </Routes>
        </MemoryRouter>
      </QueryClientProvider>,
    );
  }

  it('shows the voyage of the bound boat, hides it on its own page and shows it again elsewhere', async () => {
    server.handle((request, response) => {
      if (request.path === '/api/voyages/active?boatId=boat-7') return json(response, 200, { id: 'v1', reference: 'V-2025-014', departure_port: 'Rouen', arrival_port: null });
      if (request.path === '/api/voyages/v1/notices?lang=fr') return json(response, 200, { status: 'open', items: [{}, {}] });
      json(response, 404, { error: { code: 'NOT_FOUND', message: 'absent' } });
    });
    show('/armateur');
    const banner = await screen.findByRole('link');
    expect((await screen.findByTitle('2 avis à la batellerie EuRIS sur le trajet')).textContent).toBe('2');
    expect(banner.textContent).toBe('Voyage en cours : V-2025-014 · Rouen → —2Reprendre');
    expect(banner.getAttribute('href')).toBe('/armateur/voyages/v1');

    goTo('/armateur/voyages/v1');
    await waitFor(() => expect(screen.queryByRole('link')).toBeNull());
    goTo('/armateur/voyages/v1/carte');
    expect(await screen.findByRole('link')).toBeTruthy();
  });

  it('says the route is blocked, and stays hidden while the service has no running voyage', async () => {
    server.handle((request, response) => {
      if (request.path.startsWith('/api/voyages/active')) return json(response, 200, { id: 'v2', reference: 'V-2', departure_port: 'Paris', arrival_port: 'Le Havre' });
      if (request.path.startsWith('/api/voyages/v2/notices')) return json(response, 200, { status: 'blocked', items: [{}] });
      json(response, 404, {});
    });
    show('/armateur');
    expect(await screen.findByText('Trajet bloqué')).toBeTruthy();
    cleanup();

    server.handle((_request, response) => json(response, 404, { error: { code: 'NOT_FOUND', message: 'absent' } }));
    show('/armateur');
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(screen.queryByRole('link')).toBeNull();
  });
});
