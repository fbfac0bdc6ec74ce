// "/armateur/mon-organisation": the organisation's settings. For now it carries the
// organisation's consent to remote support of its PCs (not shown to accountant firms).
import { useTranslation } from 'react-i18next';
import { formatDate } from '../core/i18n/format';
import { useCan, useSession } from '../core/session/session';
import { showActionError } from '../core/shell/dialogs';
import { Card } from '../core/ui/card';
import { PageHeader } from '../core/ui/page-header';
import { useRemoteSupportSetting } from './api/get-remote-support-setting';
import { usePutRemoteSupportSetting } from './api/put-remote-support-setting';

export const kAccountantFirmType = 'cabinet_comptable';

export function OrgRemoteSupportSection() {
  const { t } = useTranslation();
  const mayUpdate = useCan('organization:update');
  const setting = useRemoteSupportSetting();
  const change = usePutRemoteSupportSetting((err) => void showActionError(err));
  const data = setting.data;
  return (
    <Card title={t('remote_support.org_title')} data-card="org-remote-support">
      <p className="hv-muted">{t('remote_support.org_subtitle')}</p>
      {data && (
        <>
          <label className="hv-switch">
            <input
              type="checkbox"
              role="switch"
              checked={change.isPending ? !!change.variables : data.allowed}
              disabled={!mayUpdate || change.isPending}
              onChange={(e) => change.mutate(e.target.checked)}
            />
            <span>{t('remote_support.org_switch')}</span>
          </label>
          <p className="hv-muted">{t('remote_support.org_hint')}</p>
          <p data-count>
            {t('remote_support.org_count', { active: data.pcs_active, total: data.pcs })}
            {data.decided_at && (
              <>
                {' · '}
                {t('remote_support.org_decided', { date: formatDate(data.decided_at, { dateStyle: 'long' }) })}
              </>
            )}
          </p>
        </>
      )}
    </Card>
  );
}

export default function MyOrganizationPage() {
  const { t } = useTranslation();
  const organization = useSession((s) => s.organization);
  return (
    <div className="hv-page" data-page="MyOrganizationPage">
      <PageHeader title={t('pages.MyOrganizationPage')} subtitle={organization?.name} />
      {organization?.type !== kAccountantFirmType && <OrgRemoteSupportSection />}
    </div>
  );
}
