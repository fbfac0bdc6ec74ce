// "Configuration de cet appareil": which boat this PC belongs to (for all its users) and, inside
// the desktop host, the serial port kept for a future reading of engine data. Shown to owners
// and administrators where the identity can be kept.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isDesktopHost } from '../core/host/bridge';
import { formatDateTime } from '../core/i18n/format';
import { useSession } from '../core/session/session';
import { isOwnerOrAdmin } from '../core/session/session-types';
import { showActionError } from '../core/shell/dialogs';
import { Button } from '../core/ui/button';
import { Card } from '../core/ui/card';
import { SelectField, TextField } from '../core/ui/fields';
import { useBoatChoices, type BoatChoice } from './api/get-boat-choices';
import { identitySupported, kBaudRates, kDefaultBaudRate, type MachineIdentity } from './identity';
import { clearMachineIdentity, saveMachineIdentity, useMachineIdentity } from './identity-state';

/** A boat's name with " (ENI …)" when its number is known. */
export function boatLabel(boat: BoatChoice, eniText: (eni: string) => string): string {
  return boat.eni ? `${boat.name}${eniText(boat.eni)}` : boat.name;
}

function Summary({ identity }: { identity: MachineIdentity }) {
  const { t } = useTranslation();
  if (!identity.boatId) {
    return (
      <>
        <p>{t('machine_identity.no_boat')}</p>
        <p className="hv-muted">{t('machine_identity.attach_hint')}</p>
      </>
    );
  }
  return (
    <>
      <p>
        {t('machine_identity.attached')}
        <strong>{identity.boatName ?? t('machine_identity.unknown_name')}</strong>
      </p>
      {isDesktopHost() && (
        <p>
          {identity.serialPort
            ? t('machine_identity.serial', { port: identity.serialPort, baud: identity.serialBaudRate ?? kDefaultBaudRate })
            : t('machine_identity.no_serial')}
        </p>
      )}
      {identity.updatedAt && <p className="hv-muted">{t('machine_identity.configured_on', { date: formatDateTime(identity.updatedAt) })}</p>}
    </>
  );
}

function IdentityForm({ identity, onClose }: { identity: MachineIdentity; onClose(): void }) {
  const { t } = useTranslation();
  const boats = useBoatChoices(true);
  const [boatId, setBoatId] = useState(identity.boatId ?? '');
  const [port, setPort] = useState(identity.serialPort ?? '');
  const [baud, setBaud] = useState(identity.serialBaudRate ?? kDefaultBaudRate);
  const [busy, setBusy] = useState(false);
  const desktop = isDesktopHost();

  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    try {
      await action();
      onClose();
    } catch (err) {
      await showActionError(err);
    } finally {
      setBusy(false);
    }
  };
  const save = () => {
    const boat = boats.find((b) => b.id === boatId);
    const serialPort = desktop && port.trim() !== '' ? port.trim() : null;
    return run(() =>
      saveMachineIdentity({
        boatId: boatId || null,
        boatName: boatId ? (boat?.name ?? identity.boatName ?? null) : null,
        serialPort,
        serialBaudRate: serialPort ? baud : null,
      }),
    );
  };

  const boatOptions = [
    { value: '', label: t('machine_identity.none') },
    ...boats.map((boat) => ({ value: boat.id, label: boatLabel(boat, (eni) => t('machine_identity.eni', { eni })) })),
  ];
  if (identity.boatId && !boats.some((b) => b.id === identity.boatId))
    boatOptions.push({ value: identity.boatId, label: identity.boatName ?? t('machine_identity.unknown_name') });

  return (
    <form
      className="hv-stack"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <SelectField label={t('machine_identity.boat')} options={boatOptions} value={boatId} onChange={(e) => setBoatId(e.target.value)} name="boatId" />
      {desktop && (
        <fieldset className="hv-machine__serial">
          <legend>{t('machine_identity.serial_group')}</legend>
          <TextField
            label={t('machine_identity.port_name')}
            placeholder={t('machine_identity.port_placeholder')}
            hint={t('machine_identity.port_name_hint')}
            value={port}
            onChange={(e) => setPort(e.target.value)}
            name="serialPort"
          />
          <SelectField
            label={t('machine_identity.baud')}
            options={kBaudRates.map((rate) => ({ value: String(rate), label: t(`machine_identity.baud_${rate}`) }))}
            value={String(baud)}
            disabled={port.trim() === ''}
            onChange={(e) => setBaud(Number(e.target.value))}
            name="serialBaudRate"
          />
        </fieldset>
      )}
      <div className="hv-row">
        <Button type="submit" variant="primary" busy={busy}>
          {t('machine_identity.save')}
        </Button>
        <Button variant="danger" disabled={busy} onClick={() => void run(clearMachineIdentity)}>
          {t('machine_identity.reset')}
        </Button>
        <Button variant="ghost" disabled={busy} onClick={onClose}>
          {t('machine_identity.cancel')}
        </Button>
      </div>
    </form>
  );
}

export function DeviceConfigCard() {
  const { t } = useTranslation();
  const user = useSession((s) => s.user);
  const identity = useMachineIdentity();
  const [editing, setEditing] = useState(false);
  if (!identitySupported() || !isOwnerOrAdmin(user) || !identity) return null;
  return (
    <Card title={t('machine_identity.title')} data-card="machine-identity">
      {editing ? (
        <IdentityForm identity={identity} onClose={() => setEditing(false)} />
      ) : (
        <>
          <Summary identity={identity} />
          <div className="hv-row">
            <Button variant="primary" onClick={() => setEditing(true)}>
              {identity.boatId ? t('machine_identity.edit') : t('machine_identity.configure')}
            </Button>
          </div>
        </>
      )}
    </Card>
  );
}
