// Where each page of the route table is built: the page id and the loader of its module (whose
// default export is the page), given by the manifests. A page without a loader shows its title and
// a note that the screen is not available yet.
import type { ComponentType } from 'react';

export type PageModule = { default: ComponentType };
export type PageLoader = () => Promise<PageModule>;

const loaders = new Map<string, PageLoader>();

export function registerPages(pages: Readonly<Record<string, PageLoader>>): void {
  for (const [id, loader] of Object.entries(pages)) loaders.set(id, loader);
}

export function pageLoader(id: string): PageLoader | null {
  return loaders.get(id) ?? null;
}
