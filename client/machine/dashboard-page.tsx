// "/armateur": the dashboard. It greets the user and carries the crew aboard (the shell's slot)
// and the cards of this PC; other features add their own tiles here.
import { useTranslation } from 'react-i18next';
import { useSession } from '../core/session/session';
import { useShellSlot } from '../core/shell/shell-slots';
import { PageHeader } from '../core/ui/page-header';
import { DeviceConfigCard } from './device-config-card';
import { RemoteSupportCard } from './remote-support-card';

export default function ArmateurDashboardPage() {
  const { t } = useTranslation();
  const user = useSession((s) => s.user);
  const organization = useSession((s) => s.organization);
  const name = user ? user.firstName || user.email : '';
  const CrewCard = useShellSlot('dashboardCrew');
  return (
    <div className="hv-page" data-page="ArmateurDashboardPage">
      <PageHeader
        title={t('pages.ArmateurDashboardPage')}
        subtitle={
          <span data-greeting>
            {t('dashboard.greeting', { name })} · {organization?.name ?? t('dashboard.subtitle')}
          </span>
        }
      />
      {CrewCard && <CrewCard />}
      <div className="hv-machine__cards">
        <DeviceConfigCard />
        <RemoteSupportCard />
      </div>
    </div>
  );
}
