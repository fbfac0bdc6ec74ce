import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, startLoopbackServer, type LoopbackServer } from '../../test-support/loopback-server';
import { createBaseResolver, setBaseResolver } from './api-base';
import { ApiError } from './api-error';
import { setTokenAccessors } from './api-fetch';
import { cleanFileName, downloadFile, openFile, postForPdf, saveFile, uploadFile } from './files';

describe('cleanFileName', () => {
  it.each([
    ['Rapport été 2024.pdf', 'Rapport _t_ 2024.pdf'],
    ['facture-12_b.PDF', 'facture-12_b.PDF'],
    ['../../etc/passwd', '.._.._etc_passwd'],
    ['  espaces  .txt ', 'espaces  .txt'],
    ['ééé', '_'],
    ['', 'document'],
    ['   ', 'document'],
    ['a/b\\c:d*e?.pdf', 'a_b_c_d_e_.pdf'],
  ])('%j → %j', (name, expected) => {
    expect(cleanFileName(name)).toBe(expected);
  });
});

describe('saveFile inside the desktop host', () => {
  afterEach(() => {
    delete window.__HALOVARDE__;
  });

  /** A host answering like the desktop host's facilities; `dialog` false stands for a host without one. */
  function fakeHost(options: { dialog?: boolean; refuseWrite?: boolean } = {}) {
    const calls: [string, Record<string, unknown> | undefined][] = [];
    window.__HALOVARDE__ = {
      invoke: async (name, args) => {
        calls.push([name, args]);
        if (name === 'path.download_dir') return '/home/u/Downloads';
        if (name === 'path.join') return (args!.paths as string[]).join('/');
        if (name === 'fs.write_file' && options.refuseWrite) throw 'chemin refusé';
        if (name === 'dialog.message' && options.dialog === false) throw 'command dialog.message not found';
        return null;
      },
    };
    return calls;
  }

  it('writes into Downloads, then shows the information dialog', async () => {
    const calls = fakeHost();
    await saveFile(new Uint8Array([37, 80, 68, 70]), 'a.pdf');
    expect(calls).toEqual([
      ['path.download_dir', {}],
      ['path.join', { paths: ['/home/u/Downloads', 'a.pdf'] }],
      ['fs.write_file', { path: '/home/u/Downloads/a.pdf', data: 'JVBERg==' }],
      [
        'dialog.message',
        { title: 'Fichier enregistré', message: 'Enregistré dans votre dossier Téléchargements : a.pdf', kind: 'info' },
      ],
    ]);
  });

  it("falls back to the web view's alert when the host has no dialog", async () => {
    fakeHost({ dialog: false });
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    await saveFile(new Uint8Array([1]), 'b.pdf');
    expect(alert).toHaveBeenCalledWith('Fichier enregistré\n\nEnregistré dans votre dossier Téléchargements : b.pdf');
  });

  it('shows no dialog when the host refuses the write', async () => {
    const calls = fakeHost({ refuseWrite: true });
    await expect(saveFile(new Uint8Array([1]), 'a.pdf')).rejects.toThrow('chemin refusé');
    expect(calls.map(([name]) => name)).not.toContain('dialog.message');
  });
});

describe('file transfers against a loopback service', () => {
  let server: LoopbackServer;

  beforeAll(async () => {
    server = await startLoopbackServer();
  });
  afterAll(() => server.close());
  beforeEach(() => {
    server.requests.length = 0;
    setBaseResolver(createBaseResolver({ candidates: [server.origin] }));
    setTokenAccessors({ getAccessToken: () => 'tok', refreshAccessToken: async () => null });
  });
  afterEach(() => setTokenAccessors(null));
  const calls = () => server.requests.filter((r) => r.path !== '/health');

  it.each([
    [openFile, 'OPEN_FAILED', 'Ouverture du fichier impossible (404).'],
    [(path: string) => downloadFile(path, 'x.pdf'), 'DOWNLOAD_FAILED', 'Téléchargement impossible (404).'],
  ])('a refused file raises %s', async (call, code, message) => {
    server.handle((_request, response) => json(response, 404, { error: { code: 'NOT_FOUND', message: 'absent' } }));
    await expect(call('/api/documents/1/file')).rejects.toMatchObject({ name: 'ApiError', status: 404, code, message });
  });

  it('opens a file with its media type and the bearer token', async () => {
    server.handle((_request, response) => json(response, 200, 'PNGDATA', 'image/png'));
    const file = await openFile('api/photos/1');
    expect(file.mime).toBe('image/png');
    expect(new TextDecoder().decode(file.bytes)).toBe('PNGDATA');
    expect(calls()[0]).toMatchObject({ path: '/api/photos/1', headers: { authorization: 'Bearer tok' } });
  });

  it('downloads under the cleaned name', async () => {
    server.handle((_request, response) => json(response, 200, '%PDF', 'application/pdf'));
    const clicks: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this.download);
    });
    URL.createObjectURL = vi.fn(() => 'blob:x');
    await downloadFile('/api/invoices/1/pdf', 'Rapport été 2024.pdf');
    expect(clicks).toEqual(['Rapport _t_ 2024.pdf']);
  });

  it.each([
    ['an error status', 500, '{"error":{"code":"BOOM","message":"x"}}'],
    ['an empty answer', 200, ''],
  ])('postForPdf raises PDF_FAILED on %s', async (_name, status, body) => {
    server.handle((_request, response) => json(response, status, body, 'application/pdf'));
    await expect(postForPdf('/api/letters/preview', { a: 1 })).rejects.toMatchObject({
      code: 'PDF_FAILED',
      status,
      message: `Génération du PDF impossible (${status}).`,
    });
    expect(calls()[0]).toMatchObject({ method: 'POST', body: '{"a":1}', headers: { 'content-type': 'application/json' } });
  });

  it('postForPdf answers the bytes', async () => {
    server.handle((_request, response) => json(response, 200, '%PDF-1.7', 'application/pdf'));
    const pdf = await postForPdf('/api/letters/preview', {});
    expect(new TextDecoder().decode(pdf)).toBe('%PDF-1.7');
  });

  it('uploads form data with the token and no JSON type, and decodes a refusal', async () => {
    server.handle((request, response) =>
      request.path === '/api/uploads/ok'
        ? json(response, 201, { url: '/files/1' })
        : json(response, 413, { error: { code: 'TOO_LARGE', message: 'Fichier trop gros' } }),
    );
    const form = new FormData();
    form.append('file', new Blob(['bonjour'], { type: 'text/plain' }), 'a.txt');
    await expect(uploadFile('/api/uploads/ok', form)).resolves.toEqual({ url: '/files/1' });
    const seen = calls()[0];
    expect(seen.headers.authorization).toBe('Bearer tok');
    expect(seen.headers['content-type']).toMatch(/^multipart\/form-data/);
    expect(seen.headers['x-platform']).toBeUndefined();
    expect(seen.body).toContain('bonjour');

    const refused = await uploadFile('/api/uploads/big', form).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(ApiError);
    expect(refused).toMatchObject({ status: 413, code: 'TOO_LARGE', message: 'Fichier trop gros' });
  });

  it('gives UPLOAD_FAILED for a refusal without an error member', async () => {
    server.handle((_request, response) => json(response, 502, '<html>Bad gateway</html>', 'text/html'));
    await expect(uploadFile('/api/uploads/x', new FormData())).rejects.toMatchObject({
      code: 'UPLOAD_FAILED',
      message: 'Envoi du fichier impossible (502).',
    });
  });

  it('rejects with the network text when the service cannot be reached', async () => {
    const gone = await startLoopbackServer();
    setBaseResolver(createBaseResolver({ candidates: [gone.origin] }));
    await gone.close();
    await expect(uploadFile('/api/uploads/x', new FormData())).rejects.toThrow('Erreur réseau pendant le téléversement');
  });
});
