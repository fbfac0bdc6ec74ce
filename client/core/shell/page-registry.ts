// Where each page of the route table is built: the page id and the loader of its module (whose
// default export is the page), given by the manifests. A page without a loader shows its title and
// a note that the screen is not available yet. A page the first screen needs (sign-in) is given
// eagerly: its module is in the main script and it is drawn at once, without a loading step.
import type { ComponentType } from 'react';

export type PageModule = { default: ComponentType };
export type PageLoader = (() => Promise<PageModule>) & { eager?: ComponentType };

/** The loader of a page already in the main script. */
export function eagerPage(page: ComponentType): PageLoader {
  return Object.assign(() => Promise.resolve({ default: page }), { eager: page });
}

const loaders = new Map<string, PageLoader>();

export function registerPages(pages: Readonly<Record<string, PageLoader>>): void {
  for (const [id, loader] of Object.entries(pages)) loaders.set(id, loader);
}

export function pageLoader(id: string): PageLoader | null {
  return loaders.get(id) ?? null;
}
