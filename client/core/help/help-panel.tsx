// The help panel: opened by the "?" button for the current path or by a dialog's help button
// (event kOpenHelpEvent with "modal:<key>"). Clicking a zone finds the page element whose
// data-help is the zone number or the slug of its French label, scrolls it to the middle and
// highlights it for 2.5 seconds; without one the page goes back to the top. Escape closes.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { frenchZoneLabel, helpFor, helpSlug, kOpenHelpEvent } from './help-registry';
import { HelpText } from './help-text';

export const kHighlightMs = 2_500;

/** The element a zone points at, by number first, then by the slug of its French label. */
export function findZoneElement(zoneId: number, frenchLabel: string | null, root: ParentNode = document): Element | null {
  const byNumber = root.querySelector(`[data-help="${zoneId}"]`);
  if (byNumber) return byNumber;
  if (!frenchLabel) return null;
  // A slug holds only a-z, 0-9 and "-": safe inside the selector.
  const slug = helpSlug(frenchLabel);
  return slug ? root.querySelector(`[data-help="${slug}"]`) : null;
}

export function highlightZone(zoneId: number, frenchLabel: string | null): boolean {
  const element = findZoneElement(zoneId, frenchLabel);
  if (!element) {
    window.scrollTo({ top: 0, behavior: 'smooth' });
    document.querySelector('.hv-main')?.scrollTo({ top: 0, behavior: 'smooth' });
    return false;
  }
  element.scrollIntoView({ block: 'center', behavior: 'smooth' });
  element.classList.add('hv-help-highlight');
  setTimeout(() => element.classList.remove('hv-help-highlight'), kHighlightMs);
  return true;
}

export function HelpPanel({ currentPath }: { currentPath: string }) {
  const { t, i18n } = useTranslation();
  const [target, setTarget] = useState<string | null>(null);
  const [activeZone, setActiveZone] = useState<number | null>(null);

  useEffect(() => {
    const onOpen = (event: Event) => {
      const pathname = (event as CustomEvent<{ pathname?: string }>).detail?.pathname;
      setTarget(pathname ?? currentPath);
      setActiveZone(null);
    };
    window.addEventListener(kOpenHelpEvent, onOpen);
    return () => window.removeEventListener(kOpenHelpEvent, onOpen);
  }, [currentPath]);

  useEffect(() => {
    if (target === null) return;
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && setTarget(null);
    window.addEventListener('keydown', onKey);
    document.body.classList.add('hv-help-open');
    return () => {
      window.removeEventListener('keydown', onKey);
      document.body.classList.remove('hv-help-open');
    };
  }, [target]);

  if (target === null) return null;
  const help = helpFor(target, i18n.language);
  return (
    <aside className="hv-help-panel" role="complementary" aria-label={help?.title ?? t('help.unavailable_title')}>
      <button type="button" className="hv-help-panel__close" onClick={() => setTarget(null)} aria-label={t('help.close')}>
        ×
      </button>
      {help ? (
        <>
          <h2>{help.title}</h2>
          {help.subtitle && <p className="hv-help-panel__subtitle">{help.subtitle}</p>}
          {help.intro && <HelpText text={help.intro} />}
          {help.zones && help.zones.length > 0 && (
            <ol className="hv-help-panel__zones">
              {help.zones.map((zone) => (
                <li key={zone.id}>
                  <button
                    type="button"
                    className={['hv-help-zone', activeZone === zone.id ? 'hv-help-zone--active' : ''].filter(Boolean).join(' ')}
                    onClick={() => {
                      setActiveZone(zone.id);
                      highlightZone(zone.id, frenchZoneLabel(target, zone.id));
                    }}
                  >
                    <span className="hv-help-zone__number">{zone.id}</span>
                    <span>
                      <strong>{zone.label}</strong>
                      <HelpText text={zone.text} />
                    </span>
                  </button>
                </li>
              ))}
            </ol>
          )}
          {help.tips && help.tips.length > 0 && (
            <>
              <h3>{t('help.tips')}</h3>
              <ul>
                {help.tips.map((tip, i) => (
                  <li key={i}>
                    <HelpText text={tip} />
                  </li>
                ))}
              </ul>
            </>
          )}
        </>
      ) : (
        <>
          <h2>{t('help.unavailable_title')}</h2>
          <p>{t('help.unavailable_text')}</p>
        </>
      )}
    </aside>
  );
}
