// "Partager le suivi": the voyage's public tracking link sent by e-mail, its state and revocation.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ApiError } from '../core/api/api-error';
import { confirm } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { Checkbox, TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { Notice } from '../core/ui/notice';
import { revokeTrackingLink, sendTrackingLink, trackingLinkInfoQueryOptions } from './api/tracking-link';
import type { TrackingLinkAnswer } from './journal-types';

export function ShareDialog({ voyageId, onClose }: { voyageId: string; onClose(): void }) {
  const { t, i18n } = useTranslation();
  const info = useQuery(trackingLinkInfoQueryOptions(voyageId)).data;
  const [email, setEmail] = useState<string | null>(null);
  const [updatePartner, setUpdatePartner] = useState(false);
  const [regenerate, setRegenerate] = useState(false);
  const [answer, setAnswer] = useState<TrackingLinkAnswer | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const shownEmail = email ?? info?.email ?? '';
  const date = (iso: string | null | undefined) => (iso ? new Date(iso).toLocaleString(i18n.language, { dateStyle: 'short', timeStyle: 'short' }) : '');
  const live = info?.has_link && !info.revoked_at;

  const send = async () => {
    setBusy(true);
    setError(null);
    try {
      setAnswer(await sendTrackingLink(voyageId, { email: shownEmail.trim(), also_update_partner: updatePartner, regenerate_token: regenerate }));
    } catch (err) {
      setError(err instanceof ApiError ? err.message : String(err));
    } finally {
      setBusy(false);
    }
  };
  const revoke = async () => {
    const ok = await confirm({ title: t('journal.share.revoke_title'), message: t('journal.share.revoke_message'), variant: 'danger', confirmLabel: t('journal.share.revoke') });
    if (!ok) return;
    try {
      await revokeTrackingLink(voyageId);
    } catch (err) {
      setError(err instanceof ApiError ? err.message : String(err));
    }
  };

  return (
    <Modal title={t('journal.share.title')} onClose={onClose} size="medium"
      footer={<Button variant="primary" busy={busy} disabled={!shownEmail.trim()} onClick={() => void send()}>{t('journal.share.send')}</Button>}>
      <div className="hv-stack" data-testid="share-dialog">
        {live && <p>{info?.last_shared_at ? t('journal.share.exists_sent', { date: date(info.last_shared_at) }) : t('journal.share.exists')}</p>}
        {live && <p className="hv-muted">{info?.last_access_at ? t('journal.share.seen_last', { count: info.access_count ?? 0, date: date(info.last_access_at) }) : t('journal.share.seen', { count: info?.access_count ?? 0 })}</p>}
        {live && <Button variant="danger" onClick={() => void revoke()}>{t('journal.share.revoke')}</Button>}
        {info?.revoked_at && <p className="hv-muted">{t('journal.share.revoked')}</p>}
        <TextField type="email" label={t('journal.share.email')} value={shownEmail} onChange={(e) => setEmail(e.target.value)} />
        <Checkbox label={t('journal.share.update_partner')} checked={updatePartner} onChange={(e) => setUpdatePartner(e.target.checked)} />
        <Checkbox label={t('journal.share.regenerate')} checked={regenerate} onChange={(e) => setRegenerate(e.target.checked)} />
        {answer && (
          <Notice tone={answer.email_sent ? 'success' : 'warning'}>
            <span data-testid="share-answer">
              {answer.email_sent ? `${t('journal.share.sent_to')} ${answer.sent_to ?? ''}` : `⚠ ${t('journal.share.not_sent')} ${answer.sent_to ?? shownEmail} ${answer.email_error ?? ''} ${t('journal.share.copy_hint')}`}
            </span>
            <div className="hv-row">
              <code data-testid="tracking-url">{answer.tracking_url}</code>
              <Button variant="ghost" onClick={() => void navigator.clipboard?.writeText(answer.tracking_url)}>{t('journal.share.copy')}</Button>
            </div>
            {answer.expires_at && <div>{t('journal.share.active_until', { date: date(answer.expires_at) })}</div>}
            {answer.partner_updated && <div data-testid="partner-answer">{t('journal.share.partner_updated', { name: answer.partner_name ?? '' })}</div>}
            {!answer.partner_updated && (answer.partner_reason || answer.partner_message) && (
              <div className="hv-muted" data-testid="partner-answer">
                {answer.partner_reason ? t(`journal.share.partner_${answer.partner_reason}`) : answer.partner_message}
              </div>
            )}
          </Notice>
        )}
        {error && <Notice tone="danger" title={t('journal.share.error')}>{error}</Notice>}
      </div>
    </Modal>
  );
}
