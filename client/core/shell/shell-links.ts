// Pages of subsystems that the shell links to (the running-voyage banner, the first steps of the
// welcome page). The subsystem owning the page gives its link through its manifest; a link
// nobody gave is left out.

export interface ShellLinks {
  /** A voyage's page. */
  voyage?: (voyageId: string) => string;
  voyages?: string;
  boats?: string;
  team?: string;
}

let links: ShellLinks = {};

export function registerShellLinks(more: ShellLinks): void {
  links = { ...links, ...more };
}

export function shellLink<K extends keyof ShellLinks>(name: K): ShellLinks[K] {
  return links[name];
}
