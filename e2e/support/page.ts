// Per-file browser fixture: one Chromium, a fresh context (empty storage) per test.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, expect, inject } from 'vitest';
import { launchChromium } from './chromium.ts';
import { watchContext } from './test-logs.ts';

export interface BrowserFixture {
  browser: Browser;
  context: BrowserContext;
  page: Page;
  serviceOrigin: string;
  hangingOrigin: string;
  clientDir: string;
  demoPassword: string;
}

export function useBrowser(): BrowserFixture {
  const fixture = { ...inject('e2e') } as BrowserFixture;
  beforeAll(async () => {
    fixture.browser = await launchChromium();
  });
  afterAll(async () => {
    await fixture.browser?.close();
  });
  // Whatever the page's security policy refused: the built client must need nothing it forbids.
  let refusedByPolicy: string[] = [];
  beforeEach(async () => {
    refusedByPolicy = [];
    fixture.context = await fixture.browser.newContext({ locale: 'fr-FR' });
    watchContext(fixture.context);
    fixture.context.on('console', (message) => {
      if (/Content Security Policy/i.test(message.text())) refusedByPolicy.push(message.text());
    });
    fixture.page = await fixture.context.newPage();
  });
  afterEach(async () => {
    await fixture.context?.close();
    expect(refusedByPolicy).toEqual([]);
  });
  return fixture;
}

/** Opens the harness page and waits until window.hv is there. */
export async function openHarness(fixture: BrowserFixture, page: Page = fixture.page): Promise<void> {
  await page.goto(`${fixture.serviceOrigin}/harness/index.html`);
  await page.waitForFunction(() => document.getElementById('ready')?.textContent === 'ready');
}
