// The modal frame of the kit: a backdrop, a titled box with its close button, Escape to close.
// The body scrolls between the title and the footer, so the footer's buttons stay in sight
// however long the form. The dialog host and screens' own dialogs use it.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

// Keys go to the topmost open modal only, so Escape in a dialog opened over another (a question
// over a form) closes that one and leaves the one below alone. A modal's rank is taken when it
// first renders: later-opened and nested modals (children render after their parent) rank higher.
let lastRank = 0;
const openRanks = new Set<number>();

export interface ModalProps {
  title: ReactNode;
  onClose(): void;
  children: ReactNode;
  footer?: ReactNode;
  /** Visual variant (colours of the title bar). */
  variant?: 'info' | 'success' | 'warning' | 'danger' | 'error';
  /** Called for Enter pressed outside a text area (the dialog host confirms with it). */
  onEnter?(): void;
  /** 'full': the whole window (a photo viewer). */
  size?: 'small' | 'medium' | 'large' | 'full';
}

export function Modal({ title, onClose, children, footer, variant = 'info', onEnter, size = 'small' }: ModalProps) {
  const { t } = useTranslation();
  const titleId = useId();
  // The latest callbacks, read by one key listener that lives as long as the modal is open.
  const handlers = useRef({ onClose, onEnter });
  handlers.current = { onClose, onEnter };
  const [rank] = useState(() => ++lastRank);
  useEffect(() => {
    openRanks.add(rank);
    const onKey = (event: KeyboardEvent) => {
      if (rank !== Math.max(...openRanks)) return;
      const { onClose: close, onEnter: enter } = handlers.current;
      if (event.key === 'Escape') {
        event.preventDefault();
        close();
      } else if (event.key === 'Enter' && enter && !(event.target instanceof HTMLTextAreaElement)) {
        event.preventDefault();
        enter();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      openRanks.delete(rank);
    };
  }, [rank]);
  return (
    <div className="hv-modal-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div className={`hv-modal hv-modal--${variant} hv-modal--${size}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <h2 id={titleId} className="hv-modal__title">
          {title}
        </h2>
        <button type="button" className="hv-icon-btn hv-modal__close" aria-label={t('dialog.close')} title={t('dialog.close')} onClick={() => handlers.current.onClose()}>
          <span aria-hidden="true">×</span>
        </button>
        <div className="hv-modal__body">{children}</div>
        {footer && <div className="hv-modal__footer">{footer}</div>}
      </div>
    </div>
  );
}
