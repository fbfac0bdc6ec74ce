import { cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { PageHost } from './page-host';
import { eagerPage, registerPages } from './page-registry';

function SignIn() {
  return <h1>Connexion</h1>;
}

function Later() {
  return <h1>Plus tard</h1>;
}

function host(page: string) {
  render(
    <MemoryRouter initialEntries={['/x']}>
      <Routes>
        <Route path="/x" element={<PageHost page={page} />} />
      </Routes>
    </MemoryRouter>,
  );
}

describe('page host', () => {
  afterEach(cleanup);

  it('draws an eager page in the first render, a lazy one after its loading step', async () => {
    registerPages({ EagerTestPage: eagerPage(SignIn), LazyTestPage: () => Promise.resolve({ default: Later }) });
    host('EagerTestPage');
    expect(screen.getByRole('heading').textContent).toBe('Connexion');
    expect(screen.queryByRole('status')).toBeNull();
    cleanup();

    host('LazyTestPage');
    expect(screen.queryByRole('heading')).toBeNull();
    expect((await screen.findByRole('heading')).textContent).toBe('Plus tard');
  });
});
