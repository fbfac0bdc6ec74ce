// Signing a logbook day with the signer's own password, asked again. The password stays in this
// dialog's state and goes in one direct request; a refusal is shown here and typing clears it.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../core/ui/button';
import { TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { signLogbookDay } from './api/sign-logbook-day';

export function SignDialog({ boatId, entryId, date, onClose }: { boatId: string; entryId: string; date: string; onClose(): void }) {
  const { t } = useTranslation();
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const sign = async () => {
    if (!password || busy) return;
    setBusy(true);
    try {
      await signLogbookDay(boatId, entryId, password);
      onClose();
    } catch (err) {
      setError(err instanceof Error ? err.message : String(err));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal
      title={t('logbook.sign.title', { date })}
      onClose={onClose}
      onEnter={() => void sign()}
      footer={
        <>
          <Button onClick={onClose}>{t('logbook.member.cancel')}</Button>
          <Button variant="primary" busy={busy} disabled={!password} onClick={() => void sign()}>{t('logbook.sign.confirm')}</Button>
        </>
      }
    >
      <div className="hv-stack" data-testid="logbook-sign-dialog">
        <p>{t('logbook.sign.message')}</p>
        <TextField
          label={t('logbook.sign.password')}
          type="password"
          name="password"
          autoComplete="current-password"
          value={password}
          onChange={(event) => {
            setPassword(event.target.value);
            setError(null);
          }}
        />
        {error && <Notice tone="danger">{error}</Notice>}
      </div>
    </Modal>
  );
}
