// Colour theme: "light", "dark" or "system" (the default), saved under "halovarde_theme". Light
// and dark set the page's data-theme attribute directly; "system" follows the operating
// system's dark-mode preference, live.
import { useEffect, useSyncExternalStore } from 'react';
import { readItem, writeItem } from '../storage';

export type ThemeChoice = 'light' | 'dark' | 'system';
export const kThemeKey = 'halovarde_theme';
export const kThemeChoices: readonly ThemeChoice[] = ['light', 'dark', 'system'];

const kDarkQuery = '(prefers-color-scheme: dark)';

function isChoice(value: unknown): value is ThemeChoice {
  return typeof value === 'string' && (kThemeChoices as readonly string[]).includes(value);
}

export function savedTheme(): ThemeChoice {
  const saved = readItem(kThemeKey);
  return isChoice(saved) ? saved : 'system';
}

function darkQuery(): MediaQueryList | null {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(kDarkQuery) : null;
}

export function systemPrefersDark(): boolean {
  return darkQuery()?.matches ?? false;
}

export function resolveTheme(choice: ThemeChoice, prefersDark: boolean): 'light' | 'dark' {
  if (choice === 'system') return prefersDark ? 'dark' : 'light';
  return choice;
}

let choice: ThemeChoice = 'system';
let prefersDark = false;
const listeners = new Set<() => void>();
let snapshot: { choice: ThemeChoice; prefersDark: boolean } = { choice, prefersDark };

function publish(): void {
  snapshot = { choice, prefersDark };
  document.documentElement.dataset.theme = resolveTheme(choice, prefersDark);
  for (const listener of [...listeners]) listener();
}

let watching = false;

/** Applies the saved theme and starts following the system preference. */
export function applySavedTheme(): void {
  choice = savedTheme();
  const query = darkQuery();
  prefersDark = query?.matches ?? false;
  if (query && !watching) {
    watching = true;
    query.addEventListener('change', (event) => {
      prefersDark = event.matches;
      publish();
    });
  }
  publish();
}

export function setTheme(next: ThemeChoice): void {
  choice = next;
  writeItem(kThemeKey, next);
  publish();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The current choice and the system's preference, redrawn on every change. */
export function useTheme(): { choice: ThemeChoice; prefersDark: boolean } {
  return useSyncExternalStore(subscribe, () => snapshot, () => snapshot);
}

/** For tests and pages drawn before start-up: makes sure the attribute is set once. */
export function useThemeApplied(): void {
  useEffect(() => {
    if (!document.documentElement.dataset.theme) applySavedTheme();
  }, []);
}
