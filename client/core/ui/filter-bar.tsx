// The row of filters above a list: search field, selects and reset, wrapping on narrow windows.
import type { ReactNode } from 'react';

export interface FilterBarProps {
  children: ReactNode;
  /** Shown at the end of the row (for example a reset button or a count). */
  trailing?: ReactNode;
}

export function FilterBar({ children, trailing }: FilterBarProps) {
  return (
    <div className="hv-filter-bar" role="search">
      <div className="hv-filter-bar__filters">{children}</div>
      {trailing && <div className="hv-filter-bar__trailing">{trailing}</div>}
    </div>
  );
}
