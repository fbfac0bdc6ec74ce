// The demo members (created by `seed-demo`) and what browser tests do with them: sign in through
// the page, and, over plain HTTP, switch on the second factor with codes computed here.
import { createHmac } from 'node:crypto';
import type { Page } from 'playwright-core';
import { recordSecret, recordSecretsIn } from './test-logs.ts';

export const kDemo = {
  owner: 'proprietaire@transports-seine.test',
  admin: 'admin@transports-seine.test',
  manager: 'gestionnaire@transports-seine.test',
  batelier: 'batelier@transports-seine.test',
  capitaine: 'capitaine@transports-seine.test',
  timonier: 'timonier@transports-seine.test',
  matelot: 'matelot@transports-seine.test',
  accountant: 'comptable@transports-seine.test',
  viewer: 'lecteur@transports-seine.test',
  firmAccountant: 'isabelle.delmas@cabinet-delmas.test',
  charterer: 'olivier.baudry@cereales-bassin.test',
} as const;

/** Signs in through the sign-in page and waits for the shell. */
export async function signIn(page: Page, origin: string, email: string, password: string): Promise<void> {
  recordSecret('password', password);
  await page.goto(`${origin}/login`);
  await page.fill('input[type=email]', email);
  await page.fill('input[type=password]', password);
  await page.click('button[type=submit]');
  await page.waitForSelector('nav.hv-nav', { timeout: 20_000 });
}

function base32Decode(text: string): Buffer {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let bits = '';
  for (const c of text.replace(/=+$/, '').toUpperCase()) bits += alphabet.indexOf(c).toString(2).padStart(5, '0');
  const bytes: number[] = [];
  for (let i = 0; i + 8 <= bits.length; i += 8) bytes.push(parseInt(bits.slice(i, i + 8), 2));
  return Buffer.from(bytes);
}

/** The 6-digit TOTP code (SHA-1, 30 s) of a base32 secret, for the step `offset` away from now. */
export function totp(secret: string, offset = 0, now = Date.now()): string {
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(now / 30_000) + offset));
  const mac = createHmac('sha1', base32Decode(secret)).update(counter).digest();
  const at = mac[mac.length - 1] & 0x0f;
  const value = (mac.readUInt32BE(at) & 0x7fffffff) % 1_000_000;
  return String(value).padStart(6, '0');
}

async function post(origin: string, path: string, body: unknown, token?: string): Promise<Record<string, unknown>> {
  const response = await fetch(`${origin}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  recordSecretsIn(JSON.stringify(body));
  recordSecretsIn(text);
  if (!response.ok) throw new Error(`${path}: ${response.status} ${text}`);
  return text ? JSON.parse(text) : {};
}

/**
 * Switches the second factor on for a member and answers its secret. The enabling code is the
 * previous step's, so the current step's code is still unused for the sign-in that follows.
 */
export async function enableSecondFactor(origin: string, email: string, password: string): Promise<string> {
  const signedIn = await post(origin, '/api/auth/login', { email, password });
  const token = signedIn.accessToken as string;
  const setup = await post(origin, '/api/me/2fa/setup', {}, token);
  const secret = setup.secret as string;
  await post(origin, '/api/me/2fa/enable', { code: totp(secret, -1) }, token);
  return secret;
}
