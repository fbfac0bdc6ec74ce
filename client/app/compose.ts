// Composes the manifests into one application: the route table, the page registry, the side
// navigation (each group's items by their order) and the help entries, refusing a path, a page,
// a navigation target or a help key given twice. `installApp` hands the result to core's
// registries once at start.
import { registerHelp, type HelpEntry } from '../core/help/help-registry';
import type { Manifest, PageRoute, RedirectRoute } from '../core/shell/manifest';
import { kNavGroupFrame, setNavGroups, type NavGroup } from '../core/shell/nav-items';
import { registerPages, type PageLoader } from '../core/shell/page-registry';
import { registerShellLinks } from '../core/shell/shell-links';
import { registerShellOverlay, registerShellSlot, type ShellSlotName } from '../core/shell/shell-slots';

export interface ComposedApp {
  routes: readonly PageRoute[];
  redirects: readonly RedirectRoute[];
  pages: Readonly<Record<string, PageLoader>>;
  navGroups: readonly NavGroup[];
  help: Readonly<Record<string, HelpEntry>>;
}

/** Adds each key of `more` to `into`, throwing when a key is already there. */
function addOnce<T>(into: Record<string, T>, more: Readonly<Record<string, T>> | undefined, what: string, owner: string): void {
  for (const [key, value] of Object.entries(more ?? {})) {
    if (key in into) throw new Error(`${owner}: ${what} "${key}" is given twice`);
    into[key] = value;
  }
}

function composeNav(manifests: readonly Manifest[]): NavGroup[] {
  const targets = new Set<string>();
  const entries = manifests.flatMap((manifest) =>
    (manifest.nav ?? []).map((entry) => {
      if (targets.has(entry.item.to)) throw new Error(`${manifest.name}: navigation item "${entry.item.to}" is given twice`);
      targets.add(entry.item.to);
      return entry;
    }),
  );
  return kNavGroupFrame.map((group) => ({
    ...group,
    items: entries
      .filter((entry) => entry.group === group.id)
      .sort((a, b) => a.order - b.order)
      .map((entry) => entry.item),
  }));
}

export function composeApp(manifests: readonly Manifest[]): ComposedApp {
  const paths: Record<string, string> = {};
  const pages: Record<string, PageLoader> = {};
  const help: Record<string, HelpEntry> = {};
  for (const manifest of manifests) {
    const routePaths = (manifest.routes ?? []).flatMap((route) => route.paths);
    const redirectPaths = (manifest.redirects ?? []).map((redirect) => redirect.path);
    addOnce(paths, Object.fromEntries([...routePaths, ...redirectPaths].map((path) => [path, path])), 'path', manifest.name);
    addOnce(pages, manifest.pages, 'page', manifest.name);
    addOnce(help, manifest.help, 'help entry', manifest.name);
  }
  return {
    routes: manifests.flatMap((manifest) => manifest.routes ?? []),
    redirects: manifests.flatMap((manifest) => manifest.redirects ?? []),
    pages,
    navGroups: composeNav(manifests),
    help,
  };
}

/** Hands the composed application and each manifest's slots, overlays and links to core. */
export function installApp(app: ComposedApp, manifests: readonly Manifest[]): void {
  registerPages(app.pages);
  setNavGroups(app.navGroups);
  registerHelp(app.help);
  for (const manifest of manifests) {
    for (const [name, component] of Object.entries(manifest.slots ?? {})) registerShellSlot(name as ShellSlotName, component);
    for (const [id, component] of Object.entries(manifest.overlays ?? {})) registerShellOverlay(id, component);
    if (manifest.links) registerShellLinks(manifest.links);
  }
}
