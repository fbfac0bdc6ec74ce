// Where the texts of one language are: client/<subsystem>/locales/<lng>.json for every subsystem that has
// one, in folder order. Read at build time (the Vite plugin), by the dev server and by the tests.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { mergeLocales, type TextTree } from './merge-locales.ts';

export function localeFiles(clientDir: string, language: string): string[] {
  return readdirSync(clientDir, { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => path.join(clientDir, entry.name, 'locales', `${language}.json`))
    .filter((file) => existsSync(file))
    .sort();
}

export function readLocale(file: string): TextTree {
  return JSON.parse(readFileSync(file, 'utf8')) as TextTree;
}

/** The merged texts of a language, as the client loads them. */
export function mergedLocale(clientDir: string, language: string): TextTree {
  return mergeLocales(localeFiles(clientDir, language).map((file) => ({ file: path.relative(clientDir, file), texts: readLocale(file) })));
}
