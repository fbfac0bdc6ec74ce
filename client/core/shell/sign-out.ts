// The shell's sign-out: pending offline writes are sent first when the device is online (8
// seconds at most); writes still pending make the user confirm, since they stay on this device
// until the next sign-in here.
import i18n from '../i18n/i18n';
import { flushQueue, isOnline, pendingCount } from '../offline/offline';
import { session } from '../session/session';
import { confirm } from './dialogs';

export const kSignOutFlushLimitMs = 8_000;

export interface SignOutDeps {
  pendingCount(): number;
  isOnline(): boolean;
  flushQueue(): Promise<unknown>;
  confirm(options: Parameters<typeof confirm>[0]): Promise<boolean>;
  logout(): Promise<void>;
}

const pageDeps: SignOutDeps = { pendingCount, isOnline, flushQueue, confirm, logout: () => session.logout() };

/** Answers true when the user was signed out (the caller then goes to "/login"). */
export async function signOut(deps: SignOutDeps = pageDeps): Promise<boolean> {
  if (deps.pendingCount() > 0 && deps.isOnline()) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const limit = new Promise((resolve) => (timer = setTimeout(resolve, kSignOutFlushLimitMs)));
    await Promise.race([deps.flushQueue().catch(() => undefined), limit]);
    clearTimeout(timer);
  }
  const pending = deps.pendingCount();
  if (pending > 0) {
    const leave = await deps.confirm({
      title: i18n.t('logout_pending.title'),
      message: i18n.t('logout_pending.message', { count: pending }),
      confirmLabel: i18n.t('logout_pending.confirm'),
      cancelLabel: i18n.t('logout_pending.stay'),
      variant: 'warning',
    });
    if (!leave) return false;
  }
  await deps.logout();
  return true;
}
