// Replacing one member of the open session: the first leaves now, the chosen one joins.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../core/ui/button';
import { SelectField } from '../core/ui/fields';
import { Modal } from '../core/ui/modal';
import { useEligibleMembers } from './api/get-eligible-members';
import { replaceMember } from './api/write-crew-pauses';
import { personName, type CrewSession } from './crew-types';
import { useCrewWrite } from './use-crew-write';

export function ReplaceDialog({ boatId, session, fromUserId, name, onClose }: { boatId: string; session: CrewSession; fromUserId: string; name: string; onClose(): void }) {
  const { t } = useTranslation();
  const aboard = new Set(session.members.filter((m) => !m.left_at).map((m) => m.user_id));
  const others = (useEligibleMembers().data ?? []).filter((m) => !aboard.has(m.id));
  const [to, setTo] = useState('');
  const { busy, run } = useCrewWrite(onClose);
  const replace = () => run(() => replaceMember(boatId, fromUserId, to));
  return (
    <Modal
      title={t('crew.replace.title', { name })}
      onClose={onClose}
      footer={
        <>
          <Button onClick={onClose}>{t('crew.cancel')}</Button>
          <Button variant="primary" busy={busy} disabled={!to} onClick={() => void replace()}>{t('crew.replace.button')}</Button>
        </>
      }
    >
      <div className="hv-stack">
        <p>{t('crew.replace.message')}</p>
        {others.length === 0 ? (
          <p className="hv-muted">{t('crew.replace.none')}</p>
        ) : (
          <SelectField label={t('crew.replace.member')} name="to_user_id" value={to} onChange={(event) => setTo(event.target.value)}
            options={[{ value: '', label: '—' }, ...others.map((m) => ({ value: m.id, label: personName(m) ?? t('crew.no_name') }))]} />
        )}
      </div>
    </Modal>
  );
}
