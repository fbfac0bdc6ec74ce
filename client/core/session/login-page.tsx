// Sign-in: e-mail and password, then the 6-digit code when the account has a second factor;
// the reason of an ended session; the forgotten-password request; links to diagnostics.
import { useEffect, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation, useNavigate } from 'react-router';
import { CLIENT_VERSION } from '../config';
import { readItem } from '../storage';
import { Button } from '../ui/button';
import { TextField } from '../ui/fields';
import { Notice } from '../ui/notice';
import { requestPasswordReset } from './admin-api';
import { LinkifiedText, PublicFrame } from './public-frame';
import { session, useSession } from './session';
import { kLastEmailKey } from './session-store';
import type { SessionEndedReason } from './session-types';
import { kShellPaths } from '../shell/shell-paths';

export interface LoginLocationState {
  passwordChanged?: boolean;
}

function ErrorBox({ message }: { message: string }) {
  const { t } = useTranslation();
  return (
    <Notice tone="danger">
      <p className="hv-prewrap">
        <LinkifiedText text={message} />
      </p>
      <Link to="/diag" className="hv-link">
        <span aria-hidden="true">🔧</span> {t('auth.open_diag')}
      </Link>
    </Notice>
  );
}

function ForgottenPassword() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [email, setEmail] = useState('');
  const [sent, setSent] = useState(false);
  const [sending, setSending] = useState(false);

  async function send() {
    const address = email.trim();
    if (!address || sending) return;
    setSending(true);
    try {
      await requestPasswordReset(address);
    } catch {
      // the answer never tells whether the address exists
    }
    setSending(false);
    setSent(true);
  }

  if (!open) {
    return (
      <button type="button" className="hv-link-button" onClick={() => setOpen(true)} data-help="mot-de-passe-oublie">
        {t('auth.forgot_password')}
      </button>
    );
  }
  if (sent) return <Notice tone="success">{t('auth.reset_sent')}</Notice>;
  return (
    <div className="hv-stack-sm" data-help="mot-de-passe-oublie">
      <TextField
        label={t('auth.reset_prompt')}
        type="email"
        autoComplete="email"
        value={email}
        onChange={(e) => setEmail(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            void send();
          }
        }}
      />
      <Button onClick={() => void send()} busy={sending}>
        {t('auth.reset_send')}
      </Button>
    </div>
  );
}

function useEndedReason(): SessionEndedReason | null {
  const reason = useSession((s) => s.sessionEndedReason);
  const [shown] = useState(reason);
  useEffect(() => {
    if (reason) session.clearSessionEndedReason();
  }, [reason]);
  return shown;
}

export default function LoginPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const passwordChanged = (location.state as LoginLocationState | null)?.passwordChanged === true;
  const loading = useSession((s) => s.loading);
  const error = useSession((s) => s.error);
  const endedReason = useEndedReason();
  const [email, setEmail] = useState(() => readItem(kLastEmailKey) ?? '');
  const [password, setPassword] = useState('');
  const [tempToken, setTempToken] = useState<string | null>(null);
  const [code, setCode] = useState('');

  async function signIn(event: FormEvent) {
    event.preventDefault();
    try {
      const outcome = await session.login(email.trim(), password);
      if (outcome.requires2fa) setTempToken(outcome.tempToken ?? '');
      else navigate(kShellPaths.home.to(), { replace: true });
    } catch {
      // the store holds the error text shown below
    }
  }

  async function verify(event: FormEvent) {
    event.preventDefault();
    try {
      await session.verify2fa(tempToken ?? '', code);
      navigate(kShellPaths.home.to(), { replace: true });
    } catch {
      // shown below
    }
  }

  return (
    <PublicFrame>
      {tempToken === null ? (
        <form className="hv-stack" onSubmit={signIn} data-help="connexion">
          <div>
            <h1>{t('auth.title')}</h1>
            <p className="hv-muted">{t('auth.subtitle')}</p>
          </div>
          {endedReason && <Notice tone="warning">{t(`auth.${endedReason}`)}</Notice>}
          {passwordChanged && <Notice tone="success">{t('auth.password_changed')}</Notice>}
          <TextField label={t('auth.email')} type="email" autoComplete="username" required value={email} onChange={(e) => setEmail(e.target.value)} />
          <TextField
            label={t('auth.password')}
            type="password"
            autoComplete="current-password"
            required
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          {error && <ErrorBox message={error} />}
          <Button type="submit" variant="primary" busy={loading}>
            {t('auth.sign_in')}
          </Button>
          <ForgottenPassword />
        </form>
      ) : (
        <form className="hv-stack" onSubmit={verify} data-help="verification-en-deux-etapes">
          <div>
            <h1>{t('auth.two_factor_title')}</h1>
            <p className="hv-muted">{t('auth.two_factor_hint')}</p>
          </div>
          <TextField
            label={t('auth.two_factor_code')}
            inputMode="numeric"
            autoComplete="one-time-code"
            pattern="[0-9]{6}"
            maxLength={6}
            required
            autoFocus
            value={code}
            onChange={(e) => setCode(e.target.value.replace(/\D/g, '').slice(0, 6))}
          />
          {error && <ErrorBox message={error} />}
          <Button type="submit" variant="primary" busy={loading} disabled={!/^\d{6}$/.test(code)}>
            {t('auth.verify')}
          </Button>
        </form>
      )}
      <footer className="hv-public__footer">
        <p>
          {t('auth.no_account')} {t('auth.contact_admin')}
        </p>
        <p>
          <Link to="/confidentialite">{t('auth.privacy')}</Link> · <Link to="/mentions-legales">{t('auth.legal')}</Link>
        </p>
        <p>
          <Link to="/diag" data-help="diagnostic-reseau">
            {t('auth.diag')}
          </Link>{' '}
          · v{CLIENT_VERSION}
        </p>
      </footer>
    </PublicFrame>
  );
}
