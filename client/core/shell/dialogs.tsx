// The dialog host: one modal at a time (later requests wait their turn), opened from anywhere by
// confirm, choose, confirmWithCheckbox, showAlert and showActionError, each answering a promise.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import i18n from '../i18n/i18n';
import { createObservable } from '../observable';
import { Button } from '../ui/button';
import { Checkbox } from '../ui/fields';
import { Modal } from '../ui/modal';
import { formatActionError } from './action-error';

export type DialogVariant = 'info' | 'success' | 'warning' | 'danger' | 'error';

export interface DialogOptions {
  title: string;
  message?: string;
  details?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: DialogVariant;
  checkboxLabel?: string;
  checkboxDefault?: boolean;
}

interface Answer {
  confirmed: boolean;
  checked: boolean;
  /** Closed without either button (Escape, the close button, the backdrop). */
  dismissed: boolean;
}

interface OpenDialog extends DialogOptions {
  id: number;
  alertOnly: boolean;
  resolve(answer: Answer): void;
}

const queue = createObservable<OpenDialog[]>([]);
let nextId = 1;

function open(options: DialogOptions, alertOnly: boolean): Promise<Answer> {
  return new Promise((resolve) => {
    queue.set([...queue.get(), { ...options, id: nextId++, alertOnly, resolve }]);
  });
}

function answer(dialog: OpenDialog, confirmed: boolean, checked: boolean, dismissed = false): void {
  if (!queue.get().includes(dialog)) return;
  queue.set(queue.get().filter((d) => d !== dialog));
  dialog.resolve({ confirmed, checked, dismissed });
}

/** Asks a question; "Confirmer" / "Annuler", variant "warning" unless given. */
export async function confirm(options: DialogOptions): Promise<boolean> {
  return (await open({ variant: 'warning', ...options }, false)).confirmed;
}

/**
 * Asks a question with two answers of equal weight: "confirm" (the confirm button or Enter),
 * "cancel" (the cancel button), or null when the dialog is closed without either.
 */
export async function choose(options: DialogOptions): Promise<'confirm' | 'cancel' | null> {
  const { confirmed, dismissed } = await open({ variant: 'info', ...options }, false);
  if (dismissed) return null;
  return confirmed ? 'confirm' : 'cancel';
}

/** Asks a question with a check box (variant "info" unless given). */
export async function confirmWithCheckbox(options: DialogOptions & { checkboxLabel: string }): Promise<{ confirmed: boolean; checked: boolean }> {
  const { confirmed, checked } = await open({ variant: 'info', ...options }, false);
  return { confirmed, checked };
}

/** Tells something; only "OK". */
export async function showAlert(options: DialogOptions): Promise<boolean> {
  return (await open({ variant: 'info', ...options }, true)).confirmed;
}

/** "L'action n'a pas abouti" with the failure's text. */
export function showActionError(err: unknown, title: string = i18n.t('dialog.action_error_title')): Promise<boolean> {
  return showAlert({ title, message: formatActionError(err), variant: 'error' });
}

export const kConfirmFocusDelayMs = 50;

function DialogView({ dialog }: { dialog: OpenDialog }) {
  const { t } = useTranslation();
  const [checked, setChecked] = useState(dialog.checkboxDefault ?? false);
  const confirmRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const timer = setTimeout(() => confirmRef.current?.focus(), kConfirmFocusDelayMs);
    return () => clearTimeout(timer);
  }, []);
  const variant = dialog.variant ?? 'info';
  const destructive = variant === 'danger' || variant === 'error';
  return (
    <Modal
      title={dialog.title}
      variant={variant}
      onClose={() => answer(dialog, false, checked, true)}
      onEnter={() => answer(dialog, true, checked)}
      footer={
        <>
          {!dialog.alertOnly && <Button onClick={() => answer(dialog, false, checked)}>{dialog.cancelLabel ?? t('dialog.cancel')}</Button>}
          <Button ref={confirmRef} variant={destructive && !dialog.alertOnly ? 'danger' : 'primary'} onClick={() => answer(dialog, true, checked)}>
            {dialog.confirmLabel ?? (dialog.alertOnly ? t('dialog.ok') : t('dialog.confirm'))}
          </Button>
        </>
      }
    >
      {dialog.message && <p className="hv-prewrap">{dialog.message}</p>}
      {dialog.details && <p className="hv-muted hv-prewrap">{dialog.details}</p>}
      {dialog.checkboxLabel && <Checkbox label={dialog.checkboxLabel} checked={checked} onChange={(e) => setChecked(e.target.checked)} />}
    </Modal>
  );
}

export function DialogHost() {
  const current = queue.use()[0];
  return current ? <DialogView key={current.id} dialog={current} /> : null;
}
