// Replacing a planned lock by another from the network reference: the service's alternatives near
// it, narrowed by a search, then either a plain substitution or a new route through the chosen lock.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber } from '../core/i18n/format';
import { confirm, showActionError, showAlert } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { useLockAlternatives } from './api/get-lock-alternatives';
import { replanThroughLock } from './api/replan-through-lock';
import { swapLock } from './api/swap-lock';
import { lockAlternativeChoices, lockReplacedMessage } from './lock-replacement';
import type { PlannedLock } from './voyage-types';
import './itinerary.css';

interface ReplaceLockModalProps {
  voyageId: string;
  lock: PlannedLock & { lock_isrs: string };
  onClose(): void;
}

type Mode = 'swap' | 'replan';

export function ReplaceLockModal({ voyageId, lock, onClose }: ReplaceLockModalProps) {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const [query, setQuery] = useState('');
  const [chosen, setChosen] = useState<string | null>(null);
  const [running, setRunning] = useState<Mode | null>(null);
  const alternatives = useLockAlternatives(voyageId, lock.lock_isrs, query);
  const choices = lockAlternativeChoices(alternatives.data ?? []);

  const replace = async (mode: Mode) => {
    if (!chosen) return;
    setRunning(mode);
    try {
      const answer = mode === 'swap' ? await swapLock(voyageId, lock.lock_isrs, chosen) : await replanThroughLock(voyageId, lock.lock_isrs, chosen);
      const told = lockReplacedMessage(mode, answer ?? null);
      onClose();
      await showAlert({ title: t(told.title.key), message: t(told.message.key), variant: 'success' });
    } catch (err) {
      setRunning(null);
      await showActionError(err, t('voyages.route.replace.failed'));
    }
  };

  return (
    <Modal
      title={t('voyages.route.replace.title')}
      onClose={() => running === null && onClose()}
      size="medium"
      footer={(
        <>
          <Button onClick={onClose} disabled={running !== null}>{t('dialog.cancel')}</Button>
          <Button name="swap" disabled={!chosen || running !== null} busy={running === 'swap'} title={t('voyages.route.replace.swap_hint')} onClick={() => void replace('swap')}>
            {t('voyages.route.replace.swap')}
          </Button>
          <Button name="replan" variant="primary" disabled={!chosen || running !== null} busy={running === 'replan'} onClick={() => void replace('replan')}>
            {running === 'replan' ? t('voyages.route.replace.replanning') : t('voyages.route.replace.replan')}
          </Button>
        </>
      )}
    >
      <div className="hv-stack-sm" data-replace-lock>
        <p>{t('voyages.route.replace.subtitle', { name: lock.lock_name })}</p>
        <form
          className="hv-row hv-replace-search"
          onSubmit={(event) => {
            event.preventDefault();
            setQuery(text.trim());
          }}
        >
          <TextField name="alternative_search" label={t('voyages.route.replace.search')} placeholder={t('voyages.route.replace.search')} value={text} onChange={(e) => setText(e.target.value)} />
          <Button type="submit">{t('voyages.route.replace.search_button')}</Button>
        </form>
        {alternatives.isFetching ? <p className="hv-muted">{t('voyages.route.searching')}</p>
          : alternatives.isError ? <p className="hv-danger">{alternatives.error.message}</p>
          : choices.length === 0 ? <p className="hv-muted">{t('voyages.route.replace.none')}</p>
          : (
            <ul className="hv-stop-list" role="radiogroup">
              {choices.map((alt) => (
                <li key={alt.isrs_code}>
                  <label className="hv-row hv-replace-choice" data-alternative={alt.isrs_code}>
                    <input type="radio" name="alternative" value={alt.isrs_code} checked={chosen === alt.isrs_code} onChange={() => setChosen(alt.isrs_code)} />
                    <span>
                      <span className="hv-strong">{alt.name}</span>
                      <span className="hv-muted">
                        {[alt.waterway, alt.distance_km !== null && `${formatNumber(alt.distance_km, { minimumFractionDigits: 1, maximumFractionDigits: 1 })} km`]
                          .filter(Boolean).map((part) => ` · ${part}`).join('')}
                      </span>
                    </span>
                  </label>
                </li>
              ))}
            </ul>
          )}
        <p className="hv-muted">{t('voyages.route.replace.note')}</p>
        <p className="hv-muted">{t('voyages.route.replace.swap_hint')}</p>
      </div>
    </Modal>
  );
}

/** The "Remplacer" button of a planned lock: a confirmation, then the replacement dialog. */
export function ReplaceLockAction({ voyageId, lock }: { voyageId: string; lock: PlannedLock & { lock_isrs: string } }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const ask = async () => {
    const ok = await confirm({
      title: t('voyages.route.replace.confirm_title'),
      message: t('voyages.route.replace.confirm_message', { name: lock.lock_name }),
      confirmLabel: t('voyages.route.replace.confirm'),
    });
    if (ok) setOpen(true);
  };
  return (
    <>
      <Button variant="ghost" name="replace-lock" onClick={() => void ask()}>{t('voyages.route.replace.action')}</Button>
      {open && <ReplaceLockModal voyageId={voyageId} lock={lock} onClose={() => setOpen(false)} />}
    </>
  );
}
