// A surface that groups related content, with an optional title and footer.
import type { HTMLAttributes, ReactNode } from 'react';

export interface CardProps extends Omit<HTMLAttributes<HTMLElement>, 'title'> {
  title?: ReactNode;
  footer?: ReactNode;
}

export function Card({ title, footer, className, children, ...rest }: CardProps) {
  return (
    <section {...rest} className={['hv-card', className].filter(Boolean).join(' ')}>
      {title && <h2 className="hv-card__title">{title}</h2>}
      <div className="hv-card__body">{children}</div>
      {footer && <div className="hv-card__footer">{footer}</div>}
    </section>
  );
}
