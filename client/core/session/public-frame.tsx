// The bare frame of the pages outside the shell: the logo above one centred card.
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { findHelpKey, openHelp } from '../help/help-registry';
import { HelpPanel } from '../help/help-panel';
import { Icon } from '../ui/icons';

function HelpButton({ pathname }: { pathname: string }) {
  const { t } = useTranslation();
  if (!findHelpKey(pathname)) return null;
  return (
    <button type="button" className="hv-icon-btn hv-public__help" title={t('help.button_title')} aria-label={t('help.button_title')} onClick={() => openHelp(pathname)} data-testid="help-button">
      <Icon name="help" />
    </button>
  );
}

export function PublicFrame({ children, wide = false }: { children: ReactNode; wide?: boolean }) {
  const { pathname } = useLocation();
  return (
    <main className={['hv-public', wide ? 'hv-public--wide' : ''].filter(Boolean).join(' ')}>
      <div className="hv-public__logo">
        <img src="/svg/03_icon.svg" alt="" width={40} height={40} />
        <span>Halovarde</span>
        <HelpButton pathname={pathname} />
      </div>
      <div className="hv-public__card">{children}</div>
      <HelpPanel currentPath={pathname} />
    </main>
  );
}

/** Text with every "https://" address turned into a link opening a new window; the rest stays text. */
export function LinkifiedText({ text }: { text: string }) {
  const parts = text.split(/(https:\/\/[^\s<>"']+)/g);
  return (
    <>
      {parts.map((part, index) =>
        index % 2 === 1 ? (
          <a key={index} href={part} target="_blank" rel="noopener noreferrer">
            {part}
          </a>
        ) : (
          part
        ),
      )}
    </>
  );
}
