// A small coloured label (status, counter).
import type { HTMLAttributes } from 'react';

export type Tone = 'neutral' | 'info' | 'success' | 'warning' | 'danger';

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  tone?: Tone;
}

export function Badge({ tone = 'neutral', className, ...rest }: BadgeProps) {
  return <span {...rest} className={['hv-badge', `hv-badge--${tone}`, className].filter(Boolean).join(' ')} />;
}
