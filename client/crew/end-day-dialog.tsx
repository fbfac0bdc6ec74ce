// The end of a boat's crew day: the leaving place (prefilled with the boat's last known place)
// and the end time, then the confirmation.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirm } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { TextField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { closeCrewSession } from './api/close-crew-session';
import { useLastLocation } from './api/get-last-location';
import { fromLocalInput, localInputValue, notAfterNow } from './crew-times';
import { useCrewWrite } from './use-crew-write';

export function EndDayDialog({ boatId, label, onClose }: { boatId: string; label: string; onClose(): void }) {
  const { t } = useTranslation();
  const known = useLastLocation(boatId, true).data ?? '';
  const [place, setPlace] = useState<string | null>(null);
  const [end, setEnd] = useState(() => localInputValue(new Date()));
  const { busy, run } = useCrewWrite(onClose);
  // A time after now is refused: the minute of now is the latest.
  const chosen = notAfterNow(fromLocalInput(end));
  const finish = async () => {
    if (!chosen) return;
    const sure = await confirm({ title: t('crew.end.confirm_title'), message: t('crew.end.confirm_message'), confirmLabel: t('crew.end.confirm') });
    if (sure) await run(() => closeCrewSession(boatId, place ?? known, chosen, label));
  };
  return (
    <Modal
      title={t('crew.end.title')}
      onClose={onClose}
      footer={
        <>
          <Button onClick={onClose}>{t('crew.cancel')}</Button>
          <Button variant="primary" busy={busy} disabled={!chosen} onClick={() => void finish()}>{t('crew.end.button')}</Button>
        </>
      }
    >
      <div className="hv-stack" data-testid="crew-end-dialog">
        <p>{t('crew.end.message')}</p>
        <TextField label={t('crew.end.place')} name="end_location_name" value={place ?? known} onChange={(event) => setPlace(event.target.value)} />
        <TextField
          label={<>{t('crew.end.time')} <span className="hv-muted">{t('crew.end.time_hint')}</span></>}
          type="datetime-local"
          name="ended_at"
          value={end}
          max={localInputValue(new Date())}
          onChange={(event) => setEnd(event.target.value)}
        />
      </div>
    </Modal>
  );
}
