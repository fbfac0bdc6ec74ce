import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { MemoryRouter, Route, Routes } from 'react-router';
import { json, startLoopbackServer, type LoopbackServer } from '../../test-support/loopback-server';
import { createBaseResolver, setBaseResolver } from '../api/api-base';
import { ApiError } from '../api/api-error';
import { adminError, isInvalidLinkError } from './admin-api';
import InvitationAcceptPage from './invitation-page';
import { passwordProblem } from './password-rules';

describe('new passwords', () => {
  it.each([
    ['a'.repeat(10), 'a'.repeat(10), 'invite.error_password_min'],
    ['a'.repeat(11), 'a'.repeat(11), 'invite.error_password_min'],
    ['é'.repeat(12), 'é'.repeat(12), null],
    ['a'.repeat(12), 'a'.repeat(12), null],
    ['a'.repeat(12), 'b'.repeat(12), 'invite.error_password_mismatch'],
  ])('%s / %s → %s', (password, confirmation, problem) => {
    expect(passwordProblem(password, confirmation)).toBe(problem);
  });
});

describe('administration back-end errors', () => {
  it.each<[number, string, string, string, boolean]>([
    [404, '{"error":{"code":"USER_INVITATION_EXPIRED","message":"Expirée"}}', 'USER_INVITATION_EXPIRED', 'Expirée', true],
    [400, '{"code":"AUTH_TOKEN_INVALID","message":"Jeton"}', 'AUTH_TOKEN_INVALID', 'Jeton', true],
    [422, '{"error":{"code":"VALIDATION_ERROR","message":"Trop court"}}', 'VALIDATION_ERROR', 'Trop court', false],
    [410, '{"error":"Lien périmé"}', '', 'Lien périmé', true],
    [404, '<html>not found</html>', '', 'HTTP 404', true],
    [500, '', '', 'HTTP 500', false],
  ])('%i %s', (status, body, code, message, invalidLink) => {
    const err = adminError(status, body);
    expect([err.code, err.message]).toEqual([code, message]);
    expect(isInvalidLinkError(err)).toBe(invalidLink);
  });

  it('a failure to connect is not an invalid link', () => {
    expect(isInvalidLinkError(new TypeError('Failed to fetch'))).toBe(false);
    expect(isInvalidLinkError(new ApiError(404, 'NOT_FOUND', 'x'))).toBe(false);
  });
});

describe('invitation page', () => {
  let server: LoopbackServer;
  beforeAll(async () => {
    server = await startLoopbackServer();
  });
  afterAll(() => server.close());
  beforeEach(() => {
    server.requests.length = 0;
    setBaseResolver(createBaseResolver({ candidates: [server.origin] }));
  });
  afterEach(cleanup);

  function open(token = 'tok-1') {
    render(
      <MemoryRouter initialEntries={[`/inviter/${token}`]}>
        <Routes>
          <Route path="/inviter/:token" element={<InvitationAcceptPage />} />
        </Routes>
      </MemoryRouter>,
    );
  }

  it('refuses a 10-character password before any request', async () => {
    server.handle((request, response) => {
      if (request.path === '/api/public/user-invitations/tok-1') return json(response, 200, { invitation: { email: 'a@b.test', first_name: 'Anne', last_name: 'Bé', organization_name: 'Armement' } });
      json(response, 500, {});
    });
    open();
    expect(await screen.findByText('Bonjour Anne Bé, finalisez votre accès à Armement en définissant votre mot de passe.')).toBeTruthy();
    const [password, confirmation] = screen.getAllByLabelText(/mot de passe/i) as HTMLInputElement[];
    fireEvent.change(password, { target: { value: '0123456789' } });
    fireEvent.change(confirmation, { target: { value: '0123456789' } });
    fireEvent.click(screen.getByRole('button', { name: 'Activer mon compte' }));
    expect(await screen.findByText('Le mot de passe doit faire au moins 12 caractères.')).toBeTruthy();
    expect(server.requests.filter((r) => r.method === 'POST')).toEqual([]);
  });

  it.each([
    [{ error: { code: 'USER_INVITATION_EXPIRED', message: 'x' } }, 404, 'Lien invalide ou expiré. Demandez à votre administrateur de vous renvoyer une invitation.'],
    [{ first_name: 'Sans adresse' }, 200, 'Réponse inattendue du serveur.'],
    [{ error: { code: 'RATE_LIMITED', message: 'Trop de demandes' } }, 429, 'Trop de demandes'],
  ])('shows %j (%i) as %s', async (body, status, text) => {
    server.handle((_request, response) => json(response, status, body));
    open();
    expect(await screen.findByText(text)).toBeTruthy();
  });
});
