// "/welcome": first page after an invitation is accepted, with the first steps the user may take
// (each a page of a subsystem, through the shell's links).
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { Card } from '../ui/card';
import { Icon } from '../ui/icons';
import { PublicFrame } from './public-frame';
import { useSession } from './session';
import { kShellPaths } from '../shell/shell-paths';
import { shellLink } from '../shell/shell-links';

const kFirstSteps = [
  { key: 'first_voyage', link: 'voyages', permission: 'voyage:view', icon: 'ship' },
  { key: 'add_captain', link: 'team', permission: 'user:create', icon: 'users' },
  { key: 'setup_boats', link: 'boats', permission: 'boat:view', icon: 'anchor' },
] as const;

export default function WelcomePage() {
  const { t } = useTranslation();
  const permissions = useSession((s) => s.permissions);
  const steps = kFirstSteps.flatMap((step) => {
    const to = shellLink(step.link);
    return to && permissions.has(step.permission) ? [{ ...step, to }] : [];
  });
  return (
    <PublicFrame wide>
      <h1>{t('welcome.title')}</h1>
      <p>{t('welcome.intro')}</p>
      {steps.length > 0 && (
        <>
          <h2>{t('welcome.first_steps')}</h2>
          <div className="hv-grid" data-help="premiers-pas">
            {steps.map((step) => (
              <Link key={step.key} to={step.to} className="hv-card-link">
                <Card>
                  <span className="hv-card-link__icon">
                    <Icon name={step.icon} size={22} />
                  </span>
                  {t(`welcome.${step.key}`)}
                </Card>
              </Link>
            ))}
          </div>
        </>
      )}
      <p>
        <Link to={kShellPaths.home.to()} className="hv-btn hv-btn--primary">
          {t('welcome.go_dashboard')}
        </Link>
      </p>
    </PublicFrame>
  );
}
