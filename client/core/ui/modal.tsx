// The modal frame of the kit: a backdrop, a titled box, Escape to close. The dialog host and
// screens' own dialogs use it.
import { useEffect, useId, type ReactNode } from 'react';

export interface ModalProps {
  title: ReactNode;
  onClose(): void;
  children: ReactNode;
  footer?: ReactNode;
  /** Visual variant (colours of the title bar). */
  variant?: 'info' | 'success' | 'warning' | 'danger' | 'error';
  /** Called for Enter pressed outside a text area (the dialog host confirms with it). */
  onEnter?(): void;
  size?: 'small' | 'medium' | 'large';
}

export function Modal({ title, onClose, children, footer, variant = 'info', onEnter, size = 'small' }: ModalProps) {
  const titleId = useId();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        onClose();
      } else if (event.key === 'Enter' && onEnter && !(event.target instanceof HTMLTextAreaElement)) {
        event.preventDefault();
        onEnter();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose, onEnter]);
  return (
    <div className="hv-modal-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div className={`hv-modal hv-modal--${variant} hv-modal--${size}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <h2 id={titleId} className="hv-modal__title">
          {title}
        </h2>
        <div className="hv-modal__body">{children}</div>
        {footer && <div className="hv-modal__footer">{footer}</div>}
      </div>
    </div>
  );
}
