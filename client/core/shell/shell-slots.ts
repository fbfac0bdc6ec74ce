// Places in the shell that other parts of the client fill in: the update banner, the device
// banner, the always-present overlays (lock watcher, assistant, messaging, charter consent...),
// the update section of the diagnostics page and the document viewer. A part registers its
// component once at start (`registerShellSlot`); an empty slot draws nothing.
import { useSyncExternalStore, type ComponentType } from 'react';

export type ShellSlotName =
  /** Above the page, first: the application update banner. */
  | 'updateBanner'
  /** Above the page, second: "Cet appareil : …" of the machine identity. */
  | 'deviceBanner'
  /** The update check and test download of the diagnostics page. */
  | 'diagUpdate'
  /** A card of the dashboard beside this PC's cards: the crew aboard. */
  | 'dashboardCrew'
  /** A section of the profile screen: the person's own working time. */
  | 'profileWorkTime';

const slots = new Map<ShellSlotName, ComponentType>();
const overlays = new Map<string, ComponentType>();
const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function registerShellSlot(name: ShellSlotName, component: ComponentType | null): void {
  if (component) slots.set(name, component);
  else slots.delete(name);
  changed();
}

/** An always-present component drawn over everything while the shell is shown (one per id). */
export function registerShellOverlay(id: string, component: ComponentType | null): void {
  if (component) overlays.set(id, component);
  else overlays.delete(id);
  changed();
}

export function useShellSlot(name: ShellSlotName): ComponentType | null {
  useSyncExternalStore(subscribe, () => version, () => version);
  return slots.get(name) ?? null;
}

export function useShellOverlays(): [string, ComponentType][] {
  useSyncExternalStore(subscribe, () => version, () => version);
  return [...overlays.entries()];
}
