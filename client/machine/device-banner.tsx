// "Cet appareil :" above the page: the boat this PC is attached to, with its serial port.
import { useTranslation } from 'react-i18next';
import { isDesktopHost } from '../core/host/bridge';
import { kDefaultBaudRate } from './identity';
import { useMachineIdentity } from './identity-state';

export function DeviceBanner() {
  const { t } = useTranslation();
  const identity = useMachineIdentity();
  if (!identity?.boatId) return null;
  return (
    <div className="hv-banner hv-banner--device" data-banner="device">
      <strong>{t('machine_identity.banner')}</strong> {identity.boatName ?? t('machine_identity.unknown_name')}
      {isDesktopHost() && identity.serialPort && (
        <span className="hv-muted">
          {' · '}
          {t('machine_identity.banner_serial', { port: identity.serialPort, baud: identity.serialBaudRate ?? kDefaultBaudRate })}
        </span>
      )}
    </div>
  );
}
