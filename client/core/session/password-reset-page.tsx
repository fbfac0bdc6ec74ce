// Password reset ("/reset-password/:token"): a new password, then a sign-in with it when the
// service names the account; otherwise back to the sign-in page with a notice.
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router';
import i18n from '../i18n/i18n';
import { acceptPasswordReset, isInvalidLinkError } from './admin-api';
import type { LoginLocationState } from './login-page';
import { NewPasswordForm } from './new-password-form';
import { PublicFrame } from './public-frame';
import { session } from './session';
import { kShellPaths } from '../shell/shell-paths';

function describe(err: unknown): string {
  if (isInvalidLinkError(err)) return i18n.t('reset.invalid_link');
  return err instanceof Error && err.message ? err.message : i18n.t('api.error_generic');
}

export default function PasswordResetPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { token = '' } = useParams();

  async function save(password: string) {
    const answer = await acceptPasswordReset(token, password);
    const toLogin = () => navigate(kShellPaths.login.to(), { replace: true, state: { passwordChanged: true } satisfies LoginLocationState });
    if (!answer?.email) return toLogin();
    try {
      const outcome = await session.login(answer.email, password);
      if (!outcome.requires2fa) return navigate('/', { replace: true });
    } catch {
      session.clearError();
    }
    toLogin();
  }

  return (
    <PublicFrame>
      <h1>{t('reset.title')}</h1>
      <p className="hv-muted">{t('reset.subtitle')}</p>
      <NewPasswordForm submitLabel={t('reset.submit')} onSubmit={save} describeError={describe} />
    </PublicFrame>
  );
}
