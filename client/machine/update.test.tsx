import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ServerResponse } from 'node:http';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startLoopbackServer, type LoopbackServer } from '../test-support/loopback-server';
import { createBaseResolver, setBaseResolver } from '../core/api/api-base';
import '../core/i18n/i18n';
import { checkVersion, downloadAndInstall, installerFileName, kWriteBufferBytes, testDownload, type LatestRelease, type UpdateDeps } from './update';
import { resetUpdateDismissal, UpdateBanner, UpdateBannerView } from './update-banner';

let server: LoopbackServer;

beforeAll(async () => {
  server = await startLoopbackServer();
  setBaseResolver(createBaseResolver({ candidates: [server.origin], probeTimeoutMs: 500 }));
  server.handle((_req, res) => res.writeHead(200).end('ok'));
});
afterAll(() => server.close());
afterEach(() => {
  cleanup();
  resetUpdateDismissal();
});

/** Answers the installer in pieces, chunked (no Content-Length) unless `length` is given. */
function serveInstaller(pieces: number[], options: { length?: number; signature?: number } = {}) {
  server.handle((req, res: ServerResponse) => {
    if (req.path === '/health') return void res.writeHead(200).end('ok');
    if (req.path.endsWith('.sig')) {
      if (options.signature) return void res.writeHead(options.signature).end();
      return void res.writeHead(200).end('c2lnbmF0dXJl');
    }
    res.writeHead(200, options.length === undefined ? {} : { 'Content-Length': String(options.length) });
    for (const size of pieces) res.write(Buffer.alloc(size, 7));
    res.end();
  });
}

function hostFake() {
  const files = new Map<string, Uint8Array[]>();
  const writes: string[] = [];
  const events: string[] = [];
  const scheduled: number[] = [];
  const deps: UpdateDeps = {
    fetch: (input, init) => fetch(input, init),
    resolveUrl: async (path) => `${server.origin}${path}`,
    files: {
      tempDir: async () => '/tmp',
      join: async (parts) => parts.join('/'),
      mkdir: async (path) => void events.push(`mkdir ${path}`),
      write: async (path, bytes, append) => {
        writes.push(`${path} ${bytes.length}${append ? ' +' : ''}`);
        files.set(path, append ? [...(files.get(path) ?? []), bytes] : [bytes]);
      },
    },
    runInstaller: async (path) => void events.push(`run ${path}`),
    exit: () => events.push('exit'),
    schedule: (run, ms) => {
      scheduled.push(ms);
      run();
    },
  };
  const size = (path: string) => (files.get(path) ?? []).reduce((n, b) => n + b.length, 0);
  return { deps, writes, events, scheduled, size };
}

const latest = (extra: Partial<LatestRelease> = {}): LatestRelease => ({
  version: '2.3.0',
  binary_url: 'https://elsewhere.example/api/app/releases/windows/2.3.0/Halovarde-2.3.0.exe',
  signature_url: '/api/app/releases/windows/2.3.0/Halovarde-2.3.0.exe.sig',
  binary_size_bytes: null,
  ...extra,
});
const kInstaller = '/tmp/halovarde/Halovarde-2.3.0.exe';

describe('downloading and starting the installer', () => {
  it('streams from the service origin in 8 MiB writes, puts the signature beside it, runs it and exits 1.5 s later', async () => {
    const piece = 1024 * 1024;
    serveInstaller(Array(20).fill(piece), { length: 20 * piece });
    const host = hostFake();
    const progress: number[] = [];
    await downloadAndInstall(latest(), (p) => progress.push(p), host.deps);
    expect(server.requests.at(-2)?.path).toBe('/api/app/releases/windows/2.3.0/Halovarde-2.3.0.exe');
    const writes = host.writes.filter((w) => !w.includes('.sig'));
    expect(writes[0]).toBe(`${kInstaller} 0`);
    // Two full buffers, then the rest at the end (pieces may arrive split differently).
    expect(writes.length).toBeGreaterThanOrEqual(3);
    expect(writes.slice(1, -1).every((w) => Number(w.split(' ')[1]) >= kWriteBufferBytes)).toBe(true);
    expect(host.size(kInstaller)).toBe(20 * piece);
    expect(host.size(`${kInstaller}.sig`)).toBe(12);
    expect(Math.max(...progress.slice(0, -1))).toBeLessThanOrEqual(99);
    expect(progress.at(-1)).toBe(100);
    expect(host.events).toEqual(['mkdir /tmp/halovarde', `run ${kInstaller}`, 'exit']);
    expect(host.scheduled).toEqual([1500]);
  });

  it('refuses a short file: 999 bytes of 1000 announced', async () => {
    serveInstaller([500, 499]);
    const host = hostFake();
    const error = await downloadAndInstall(latest({ binary_size_bytes: 1000 }), () => undefined, host.deps).catch((e: Error) => e);
    expect((error as Error).message).toBe(
      `MAJ échouée : fichier incomplet (999 octets sur 1000). Téléchargement manuel possible : ${server.origin}/api/app/install`,
    );
    expect(host.events.filter((e) => e.startsWith('run') || e === 'exit')).toEqual([]);
    expect(host.size(`${kInstaller}.sig`)).toBe(0);
  });

  it('without any size shows no percentage until the end and makes no size check', async () => {
    serveInstaller([300, 300, 300]);
    const host = hostFake();
    const progress: number[] = [];
    await downloadAndInstall(latest(), (p) => progress.push(p), host.deps);
    expect(progress).toEqual([100]);
    expect(host.size(kInstaller)).toBe(900);
    expect(host.events).toContain(`run ${kInstaller}`);
  });

  it.each([
    ['the installer answers 404', () => server.handle((_r, res) => res.writeHead(404).end()), 'Téléchargement échoué : HTTP 404'],
    ['the signature answers 404', () => serveInstaller([10], { signature: 404 }), 'Téléchargement échoué : HTTP 404'],
  ])('fails when %s, starting nothing', async (_name, arrange, reason) => {
    arrange();
    const host = hostFake();
    await expect(downloadAndInstall(latest(), () => undefined, host.deps)).rejects.toThrow(`MAJ échouée : ${reason}. Téléchargement manuel possible : `);
    expect(host.events.some((e) => e.startsWith('run'))).toBe(false);
  });

  it("passes the host's refusal on and does not exit", async () => {
    serveInstaller([10]);
    const host = hostFake();
    host.deps.runInstaller = async () => {
      throw new Error('installeur refusé : signature invalide');
    };
    await expect(downloadAndInstall(latest(), () => undefined, host.deps)).rejects.toThrow('MAJ échouée : installeur refusé : signature invalide. ');
    expect(host.scheduled).toEqual([]);
  });

  it('test-downloads for the diagnostics page with the same checks, starting nothing', async () => {
    serveInstaller([400, 600], { length: 1000 });
    const host = hostFake();
    await expect(testDownload(latest(), () => undefined, host.deps)).resolves.toBe(1000);
    expect(host.size(`${kInstaller}.sig`)).toBe(12);
    expect(host.events).toEqual(['mkdir /tmp/halovarde']);
    serveInstaller([999]);
    await expect(testDownload(latest({ binary_size_bytes: 1000 }), () => undefined, host.deps)).rejects.toThrow('MAJ échouée : fichier incomplet (999 octets sur 1000)');
  });

  it.each([
    ['/api/app/releases/windows/2.3.0/Halovarde%20Setup.exe', 'Halovarde Setup.exe'],
    ['/api/app/releases/windows/2.3.0/', 'Halovarde-update-2.3.0.exe'],
    ['/api/app/releases/windows/2.3.0/..%2F..%2Fevil.exe', '.._.._evil.exe'],
  ])('names the file of %s as %s', (url, name) => {
    expect(installerFileName(latest({ binary_url: url }))).toBe(name);
  });
});

describe('the version check and the banner', () => {
  const answer = (required: boolean) => ({
    update_available: true,
    update_required: required,
    current_version: '2.2.90',
    latest: { ...latest(), changelog: 'Corrections' },
  });

  it('asks the service with the platform, channel and current version', async () => {
    server.handle((_req, res) => res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(answer(false))));
    await expect(checkVersion()).resolves.toMatchObject({ update_available: true });
    expect(server.requests.at(-1)?.path).toBe('/api/app/version?platform=web&channel=stable&current=2.2.90');
    server.handle((_req, res) => res.writeHead(503).end());
    await expect(checkVersion()).rejects.toThrow('Check version failed: 503');
  });

  it('offers no dismiss button for a required update', () => {
    render(<UpdateBannerView answer={answer(true)} onDismiss={() => undefined} />);
    expect(screen.getByText('Mise à jour OBLIGATOIRE')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Mettre à jour' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Ignorer' })).toBeNull();
  });

  it('stays hidden for the life of the page once dismissed, unless required', async () => {
    let next = answer(false);
    server.handle((_req, res) => res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(next)));
    const first = render(<UpdateBanner />);
    expect(await screen.findByText('Nouvelle version disponible')).toBeTruthy();
    expect(screen.getByText(/\(actuelle : v2\.2\.90\)/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Ignorer' }));
    expect(screen.queryByText('Nouvelle version disponible')).toBeNull();
    first.unmount();

    const again = render(<UpdateBanner />);
    await new Promise((r) => setTimeout(r, 100));
    expect(screen.queryByText('Nouvelle version disponible')).toBeNull();
    again.unmount();

    next = answer(true);
    render(<UpdateBanner />);
    expect(await screen.findByText('Mise à jour OBLIGATOIRE')).toBeTruthy();
  });
});
