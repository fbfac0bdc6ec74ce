// What the test run's log scan needs from the browser tests (scripts/test.sh sets both
// variables; unset, nothing is written): every secret the tests use goes to
// HALOVARDE_TEST_SECRETS_FILE ("<kind>\t<value>" lines), and each page's console to a file of
// HALOVARDE_TEST_LOG_DIR.
import { appendFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';

/** JSON members whose text is a credential. */
const kSecretMembers = new Set(['accessToken', 'refreshToken', 'token', 'password', 'secret', 'otpauth_url']);

export function recordSecret(kind: string, value: unknown): void {
  const file = process.env.HALOVARDE_TEST_SECRETS_FILE;
  if (!file || typeof value !== 'string' || !value) return;
  appendFileSync(file, `${kind}\t${value}\n`);
}

/** Records the credentials found anywhere in a JSON text (tokens, passwords, TOTP secrets). */
export function recordSecretsIn(text: string): void {
  if (!process.env.HALOVARDE_TEST_SECRETS_FILE || !/^\s*[[{]/.test(text)) return;
  const walk = (v: unknown): void => {
    if (Array.isArray(v)) v.forEach(walk);
    else if (v && typeof v === 'object')
      for (const [key, member] of Object.entries(v)) {
        if (kSecretMembers.has(key)) recordSecret(key, member);
        walk(member);
      }
  };
  try {
    walk(JSON.parse(text));
  } catch {
    // not JSON after all
  }
}

function consoleFile(): string | undefined {
  const dir = process.env.HALOVARDE_TEST_LOG_DIR;
  if (!dir) return undefined;
  mkdirSync(dir, { recursive: true });
  return path.join(dir, `browser-console-${process.pid}.log`);
}

function watchPage(page: Page, file: string | undefined): void {
  if (file) {
    page.on('console', (message) => appendFileSync(file, `[${message.type()}] ${message.text()}\n`));
    page.on('pageerror', (error) => appendFileSync(file, `[pageerror] ${error.message}\n`));
  }
  page.on('request', (request) => {
    const authorization = request.headers()['authorization'];
    if (authorization) recordSecret('bearer', authorization.replace(/^Bearer\s+/i, ''));
    const body = request.postData();
    if (body) recordSecretsIn(body);
  });
  page.on('response', (response) => {
    if (!response.url().includes('/api/auth/') && !response.url().includes('/api/me/2fa')) return;
    response.text().then(recordSecretsIn, () => undefined);
  });
}

/** Captures the console and the credentials of every page of a browser context. */
export function watchContext(context: BrowserContext): void {
  const file = consoleFile();
  for (const page of context.pages()) watchPage(page, file);
  context.on('page', (page) => watchPage(page, file));
}
