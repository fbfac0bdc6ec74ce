// Invitation acceptance ("/activate/:token", "/inviter/:token"): shows who is invited where,
// sets the password, then signs in.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router';
import i18n from '../i18n/i18n';
import { Loading } from '../ui/loading';
import { Notice } from '../ui/notice';
import { acceptInvitation, isInvalidLinkError, loadInvitation, type Invitation } from './admin-api';
import { NewPasswordForm } from './new-password-form';
import { PublicFrame } from './public-frame';
import { session } from './session';
import { kShellPaths } from '../shell/shell-paths';

function describe(err: unknown): string {
  if (isInvalidLinkError(err)) return i18n.t('invite.invalid_link');
  return err instanceof Error && err.message ? err.message : i18n.t('api.error_generic');
}

export function invitedName(invitation: Invitation): string {
  const name = [invitation.first_name, invitation.last_name].filter((part) => part && part.trim()).join(' ');
  return name || invitation.email || '';
}

export default function InvitationAcceptPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { token = '' } = useParams();
  const [invitation, setInvitation] = useState<Invitation | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    loadInvitation(token).then(
      (found) => {
        if (!live) return;
        if (!found.email) setLoadError(t('invite.unexpected_answer'));
        else setInvitation(found);
      },
      (err) => live && setLoadError(describe(err)),
    );
    return () => {
      live = false;
    };
  }, [token, t]);

  async function accept(password: string) {
    const email = invitation!.email!;
    await acceptInvitation(token, password);
    const outcome = await session.login(email, password);
    navigate(outcome.requires2fa ? kShellPaths.login.to() : kShellPaths.welcome.to(), { replace: true });
  }

  return (
    <PublicFrame>
      <h1>{t('invite.title')}</h1>
      {loadError ? (
        <Notice tone="danger">{loadError}</Notice>
      ) : !invitation ? (
        <Loading />
      ) : (
        <>
          <p>{t('invite.welcome_to', { name: invitedName(invitation), org: invitation.organization_name || '—' })}</p>
          <NewPasswordForm submitLabel={t('invite.submit')} onSubmit={accept} describeError={describe} />
        </>
      )}
    </PublicFrame>
  );
}
