// The login page against a bare HTML form, both served by the service from the same built client
// on loopback and opened in headless Chromium (Debian's, through playwright-core), each run in a
// fresh browser context (no cache, French as the browser's language, as the service's users
// have it): first contentful paint and the first frame with the sign-in form (median,
// lowest–highest, and the ratio of the medians), and the script the login page loads (as sent,
// and as its brotli copies).
// Usage: node bench/client/login.mjs [runs, default 7]   (after make build; BENCH_SERVICE and
// BENCH_CLIENT name another service binary and built client, for a before/after)
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const runs = Number(process.argv[2] ?? 7);
const service = process.env.BENCH_SERVICE ?? path.join(root, 'build/service/halovarde-service');
const builtClient = process.env.BENCH_CLIENT ?? path.join(root, 'build/client');
if (!existsSync(service) || !existsSync(path.join(builtClient, 'index.html'))) {
  console.error('build the service and the client first (make build)');
  process.exit(1);
}

// The peer: what a sign-in form needs and nothing else, with the client's own style sheet.
const kBareForm = `<!doctype html>
<html lang="fr"><head><meta charset="UTF-8"><meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>Connexion</title></head>
<body><main><h1>Connexion</h1>
<form method="post" action="/api/auth/login">
<label>Adresse e-mail <input type="email" name="email" autocomplete="username" required></label>
<label>Mot de passe <input type="password" name="password" autocomplete="current-password" required></label>
<button type="submit">Se connecter</button>
</form></main></body></html>
`;

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForHealth(base) {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(`${base}/health`)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('the service did not start');
}

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  const mid = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  return { median: mid, low: v[0], high: v[v.length - 1] };
}

const fmt = (s, unit) => `${s.median.toFixed(1)} ${unit} (${s.low.toFixed(1)}–${s.high.toFixed(1)})`;

// In the page from its first byte: the time of the first frame after the password field appears
// (a loading placeholder paints early, so the first contentful paint alone would flatter it).
function watchForm() {
  const seen = () => {
    if (!document.querySelector('input[type=password]')) return false;
    requestAnimationFrame(() => (window.formDrawnAt = performance.now()));
    return true;
  };
  new MutationObserver((_, observer) => seen() && observer.disconnect()).observe(document, { childList: true, subtree: true });
}

async function paint(browser, url) {
  const context = await browser.newContext({ locale: 'fr-FR' });
  const page = await context.newPage();
  await page.addInitScript(watchForm);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0 && window.formDrawnAt);
  const result = await page.evaluate(() => ({
    form: window.formDrawnAt,
    fcp: performance.getEntriesByName('first-contentful-paint')[0].startTime,
    scripts: performance
      .getEntriesByType('resource')
      .filter((r) => new URL(r.name).pathname.endsWith('.js'))
      .map((r) => ({ path: new URL(r.name).pathname, sent: r.encodedBodySize })),
  }));
  await context.close();
  return result;
}

const work = mkdtempSync(path.join(os.tmpdir(), 'halovarde-login-bench-'));
const client = path.join(work, 'client');
cpSync(builtClient, client, { recursive: true });
writeFileSync(path.join(client, 'bare-form.html'), kBareForm);
const port = await freePort();
const base = `http://127.0.0.1:${port}`;
const child = spawn(service, ['serve'], {
  env: {
    ...process.env,
    HALOVARDE_DATA_DIR: path.join(work, 'data'),
    HALOVARDE_LISTEN: `127.0.0.1:${port}`,
    HALOVARDE_CLIENT_DIR: client,
    HALOVARDE_LOG_REQUESTS: '0',
    HALOVARDE_LOG_LEVEL: 'warn',
    HALOVARDE_JOB_WORKERS: '0',
  },
  stdio: 'inherit',
});
let browser;
try {
  await waitForHealth(base);
  browser = await chromium.launch({
    executablePath: process.env.HALOVARDE_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
  });
  await paint(browser, `${base}/login`);  // warm-up: the service's and the disk's caches
  await paint(browser, `${base}/bare-form.html`);
  const login = [];
  const bare = [];
  let scripts = [];
  for (let i = 0; i < runs; i++) {
    const l = await paint(browser, `${base}/login`);
    login.push(l);
    scripts = l.scripts;
    bare.push(await paint(browser, `${base}/bare-form.html`));
  }
  const sent = scripts.reduce((sum, s) => sum + s.sent, 0);
  const brotli = scripts.reduce((sum, s) => {
    const file = path.join(client, `${s.path}.br`);
    return sum + (existsSync(file) ? statSync(file).size : statSync(path.join(client, s.path)).size);
  }, 0);
  console.log(`runs: ${runs}; ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  console.log(`login page script: ${scripts.length} files, ${(sent / 1024).toFixed(0)} KB as sent, ${(brotli / 1024).toFixed(0)} KB brotli`);
  for (const [name, key] of [['first contentful paint', 'fcp'], ['sign-in form drawn', 'form']]) {
    const l = stats(login.map((r) => r[key]));
    const b = stats(bare.map((r) => r[key]));
    console.log(`${name}: login ${fmt(l, 'ms')}   bare form ${fmt(b, 'ms')}   ratio ${(l.median / b.median).toFixed(2)}`);
  }
} finally {
  await browser?.close();
  child.kill();
  await new Promise((resolve) => child.once('exit', resolve));
  rmSync(work, { recursive: true, force: true });
}
