// A message box inside a page: information, success, warning or error.
import type { ReactNode } from 'react';
import type { Tone } from './badge';

export interface NoticeProps {
  tone?: Exclude<Tone, 'neutral'>;
  title?: ReactNode;
  children?: ReactNode;
}

export function Notice({ tone = 'info', title, children }: NoticeProps) {
  return (
    <div className={`hv-notice hv-notice--${tone}`} role={tone === 'danger' || tone === 'warning' ? 'alert' : 'status'}>
      {title && <strong className="hv-notice__title">{title}</strong>}
      {children && <div>{children}</div>}
    </div>
  );
}
