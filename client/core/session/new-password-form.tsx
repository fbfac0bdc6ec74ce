// The new-password form of the invitation and password-reset pages: password and confirmation,
// checked against the two rules before anything is sent.
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../ui/button';
import { TextField } from '../ui/fields';
import { Notice } from '../ui/notice';
import { passwordProblem } from './password-rules';

export interface NewPasswordFormProps {
  submitLabel: string;
  /** Runs the request; a rejection's message is shown. */
  onSubmit(password: string): Promise<void>;
  /** Turns a failure into the text shown. */
  describeError(err: unknown): string;
}

export function NewPasswordForm({ submitLabel, onSubmit, describeError }: NewPasswordFormProps) {
  const { t } = useTranslation();
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    const problem = passwordProblem(password, confirmation);
    if (problem) {
      setError(t(problem));
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await onSubmit(password);
    } catch (err) {
      setError(describeError(err));
    } finally {
      setBusy(false);
    }
  }

  return (
    <form className="hv-stack" onSubmit={submit} noValidate data-help="mot-de-passe">
      <TextField
        label={t('invite.password')}
        hint={t('invite.password_hint')}
        type="password"
        autoComplete="new-password"
        value={password}
        onChange={(e) => setPassword(e.target.value)}
      />
      <TextField
        label={t('invite.password_confirm')}
        type="password"
        autoComplete="new-password"
        value={confirmation}
        onChange={(e) => setConfirmation(e.target.value)}
      />
      {error && <Notice tone="danger">{error}</Notice>}
      <Button type="submit" variant="primary" busy={busy}>
        {submitLabel}
      </Button>
    </form>
  );
}
