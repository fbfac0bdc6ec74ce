// The side navigation: logo, help button, user block, the groups (the first always open, the
// titled ones as an accordion following the current page), counters, and at the bottom the
// language, voice and theme choices, "La Passe du jour", sign-out and the version.
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation, useNavigate } from 'react-router';
import { CLIENT_VERSION } from '../config';
import { findHelpKey, openHelp } from '../help/help-registry';
import { setLanguage, type Language } from '../i18n/i18n';
import { useSession } from '../session/session';
import { kLanguageChoices, languageLabel } from './languages';
import { activeItemPath, formatCounter, groupOfPath, visibleGroups, type NavGroup, type NavItem } from './nav-items';
import { useCharterInvolvement, useCounter, useFirmOptions } from './shell-queries';
import { signOut } from './sign-out';
import { kThemeChoices, setTheme, useTheme } from './theme';
import { Icon } from '../ui/icons';
import { displayName, initials, roleLabel } from './user-block';
import { VoiceSelector } from './voice-selector';
import { kShellPaths } from './shell-paths';

function Counter({ item }: { item: NavItem }) {
  const value = useCounter(item.counter);
  const text = formatCounter(value);
  if (!text) return null;
  return (
    <span className="hv-nav__counter" data-counter={item.counter}>
      {text}
    </span>
  );
}

function ItemLink({ item, active }: { item: NavItem; active: string | null }) {
  const { t } = useTranslation();
  const isActive = item.to === active;
  return (
    <li>
      <Link to={item.to} aria-current={isActive ? 'page' : undefined} className={['hv-nav__item', isActive ? 'hv-nav__item--active' : ''].join(' ')}>
        <span className="hv-nav__icon">
          <Icon name={item.icon} />
        </span>
        <span className="hv-nav__label">{t(item.label)}</span>
        {item.counter && <Counter item={item} />}
      </Link>
    </li>
  );
}

function Group({ group, open, active, onToggle }: { group: NavGroup; open: boolean; active: string | null; onToggle(): void }) {
  const { t } = useTranslation();
  if (!group.label) {
    return (
      <ul className="hv-nav__list" data-group={group.id}>
        {group.items.map((item) => (
          <ItemLink key={item.to} item={item} active={active} />
        ))}
      </ul>
    );
  }
  return (
    <div className="hv-nav__group" data-group={group.id}>
      <button type="button" className="hv-nav__group-title" aria-expanded={open} onClick={onToggle}>
        <span>{t(group.label)}</span>
        <span aria-hidden="true" className="hv-nav__chevron">
          {open ? '▾' : '▸'}
        </span>
      </button>
      {open && (
        <ul className="hv-nav__list">
          {group.items.map((item) => (
            <ItemLink key={item.to} item={item} active={active} />
          ))}
        </ul>
      )}
    </div>
  );
}

function useNavGroups(): NavGroup[] {
  const user = useSession((s) => s.user);
  const organization = useSession((s) => s.organization);
  const permissions = useSession((s) => s.permissions);
  const orgType = organization?.type ?? null;
  const charter = useCharterInvolvement(!!user);
  const firmOptions = useFirmOptions(orgType, !!user);
  return useMemo(
    () => visibleGroups({ orgType, role: user?.role ?? null, permissions, charter, firmOptions }),
    [orgType, user?.role, permissions, charter, firmOptions],
  );
}

function UserBlock() {
  const user = useSession((s) => s.user);
  const roles = useSession((s) => s.roles);
  if (!user) return null;
  return (
    <Link to={kShellPaths.profile.to()} className="hv-user" data-help="votre-profil">
      <span className="hv-user__avatar" aria-hidden="true">
        {initials(user)}
      </span>
      <span className="hv-user__text">
        <span className="hv-user__name">{displayName(user)}</span>
        <span className="hv-user__role">{roleLabel(user, roles)}</span>
      </span>
    </Link>
  );
}

function LanguageSelector() {
  const { t, i18n } = useTranslation();
  const current = kLanguageChoices.find((choice) => choice.code === i18n.language) ?? kLanguageChoices[0];
  return (
    <label className="hv-nav__select">
      <span className="hv-visually-hidden">{t('shell.language')}</span>
      <span className="hv-nav__select-row">
        <img className="hv-flag" src={current.flag} alt="" width={24} height={16} data-flag={current.code} />
        <select value={i18n.language} onChange={(e) => void setLanguage(e.target.value as Language)} data-testid="language-select">
          {kLanguageChoices.map((choice) => (
            <option key={choice.code} value={choice.code}>
              {languageLabel(choice)}
            </option>
          ))}
        </select>
      </span>
    </label>
  );
}

const kThemeIcons = { light: 'sun', dark: 'moon', system: 'monitor' } as const;

function ThemeButtons() {
  const { t } = useTranslation();
  const { choice, prefersDark } = useTheme();
  const label = (option: (typeof kThemeChoices)[number]) =>
    option === 'system' ? t('theme.system', { pref: t(prefersDark ? 'theme.pref_dark' : 'theme.pref_light') }) : t(`theme.${option}`);
  return (
    <div className="hv-theme-buttons" role="group" aria-label={t('theme.label')}>
      {kThemeChoices.map((option) => (
        <button
          key={option}
          type="button"
          className={['hv-icon-btn', choice === option ? 'hv-icon-btn--active' : ''].join(' ')}
          aria-pressed={choice === option}
          title={label(option)}
          aria-label={label(option)}
          data-theme-choice={option}
          onClick={() => setTheme(option)}
        >
          <Icon name={kThemeIcons[option]} />
        </button>
      ))}
    </div>
  );
}

export function SideNav() {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const groups = useNavGroups();
  const current = groupOfPath(pathname, groups);
  const active = activeItemPath(pathname, groups);
  const [open, setOpen] = useState<string | null>(current);
  useEffect(() => {
    if (current) setOpen(current);
  }, [current, pathname]);
  useEffect(() => {
    // The current page's item stays in sight in a long navigation.
    document.querySelector('.hv-nav__item--active')?.scrollIntoView?.({ block: 'nearest' });
  }, [pathname, open]);
  const hasHelp = findHelpKey(pathname) !== null;

  return (
    <nav className="hv-nav" aria-label={t('shell.navigation')}>
      <div className="hv-nav__top">
        <Link to={kShellPaths.home.to()} className="hv-nav__logo">
          <img src="/svg/03_icon.svg" alt="" width={28} height={28} />
          <span>Halovarde</span>
        </Link>
        <button
          type="button"
          className="hv-icon-btn hv-help-button"
          title={hasHelp ? t('help.button_title') : t('help.button_unavailable')}
          aria-label={hasHelp ? t('help.button_title') : t('help.button_unavailable')}
          onClick={() => openHelp(pathname)}
          data-testid="help-button"
        >
          <Icon name="help" />
        </button>
      </div>
      <UserBlock />
      <div className="hv-nav__groups" data-help="menu-de-navigation">
        {groups.map((group) => (
          <Group key={group.id} group={group} open={open === group.id} active={active} onToggle={() => setOpen(open === group.id ? null : group.id)} />
        ))}
      </div>
      <div className="hv-nav__bottom">
        <div className="hv-stack-sm" data-help="langue-et-theme">
          <LanguageSelector />
          <VoiceSelector />
          <ThemeButtons />
        </div>
        <Link to={kShellPaths.game.to()} className="hv-nav__item">
          <span className="hv-nav__icon">
            <Icon name="puzzle" />
          </span>
          {t('nav.game')}
        </Link>
        <button
          type="button"
          className="hv-nav__item hv-nav__signout"
          data-help="se-deconnecter"
          onClick={async () => {
            if (await signOut()) navigate(kShellPaths.login.to(), { replace: true });
          }}
        >
          <span className="hv-nav__icon">
            <Icon name="logout" />
          </span>
          {t('shell.sign_out')}
        </button>
        <div className="hv-nav__version">v{CLIENT_VERSION}</div>
      </div>
    </nav>
  );
}
