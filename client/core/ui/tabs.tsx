// The kit's tab row: one tab selected; a tab is a button (the page switches its own view) or,
// with `to`, a link to another page that shows the same row.
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import './tabs.css';

export interface TabItem<T extends string> {
  id: T;
  label: ReactNode;
  /** A link to another page instead of a view of this one. */
  to?: string;
}

export interface TabsProps<T extends string> {
  tabs: readonly TabItem<T>[];
  selected: NoInfer<T>;
  onSelect?(id: NoInfer<T>): void;
}

export function Tabs<T extends string>({ tabs, selected, onSelect }: TabsProps<T>) {
  return (
    <div className="hv-tabs" role="tablist">
      {tabs.map((tab) =>
        tab.to !== undefined ? (
          <Link key={tab.id} to={tab.to} role="tab" aria-selected={tab.id === selected} className="hv-tab" data-tab-id={tab.id}>
            {tab.label}
          </Link>
        ) : (
          <button key={tab.id} type="button" role="tab" aria-selected={tab.id === selected} className="hv-tab" data-tab-id={tab.id} onClick={() => onSelect?.(tab.id)}>
            {tab.label}
          </button>
        ),
      )}
    </div>
  );
}
