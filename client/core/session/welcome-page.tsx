// "/welcome": first page after an invitation is accepted, with the first steps the user may take.
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { Card } from '../ui/card';
import { Icon } from '../ui/icons';
import { PublicFrame } from './public-frame';
import { useSession } from './session';

const kFirstSteps = [
  { key: 'first_voyage', to: '/armateur/voyages', permission: 'voyage:view', icon: 'ship' },
  { key: 'add_captain', to: '/armateur/equipe', permission: 'user:create', icon: 'users' },
  { key: 'setup_boats', to: '/armateur/bateaux', permission: 'boat:view', icon: 'anchor' },
] as const;

export default function WelcomePage() {
  const { t } = useTranslation();
  const permissions = useSession((s) => s.permissions);
  const steps = kFirstSteps.filter((step) => permissions.has(step.permission));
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
        <Link to="/armateur" className="hv-btn hv-btn--primary">
          {t('welcome.go_dashboard')}
        </Link>
      </p>
    </PublicFrame>
  );
}
