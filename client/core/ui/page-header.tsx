// The heading of a page: title, optional subtitle and actions on the right.
import type { ReactNode } from 'react';

export interface PageHeaderProps {
  title: ReactNode;
  subtitle?: ReactNode;
  actions?: ReactNode;
}

export function PageHeader({ title, subtitle, actions }: PageHeaderProps) {
  return (
    <header className="hv-page-header">
      <div>
        <h1>{title}</h1>
        {subtitle && <p className="hv-page-header__subtitle">{subtitle}</p>}
      </div>
      {actions && <div className="hv-page-header__actions">{actions}</div>}
    </header>
  );
}
