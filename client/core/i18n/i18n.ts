// Translations: one i18next instance for the whole client. French is bundled in the main module
// and is the fallback; the other languages are loaded on demand. Each language's texts are the
// merge of every subsystem's client/<subsystem>/locales/<lng>.json (see vite.config.ts).
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import fr from 'virtual:halovarde-locales/fr';
import { readItem, writeItem } from '../storage';

export const kLanguages = ['fr', 'en', 'de', 'nl', 'it', 'es'] as const;
export type Language = (typeof kLanguages)[number];
export const kDefaultLanguage: Language = 'fr';
export const kLocaleKey = 'halovarde_locale';

const kIntlLocales: Record<Language, string> = {
  fr: 'fr-FR',
  en: 'en-GB',
  de: 'de-DE',
  nl: 'nl-NL',
  it: 'it-IT',
  es: 'es-ES',
};

const loaders: Record<Exclude<Language, 'fr'>, () => Promise<{ default: Record<string, unknown> }>> = {
  en: () => import('virtual:halovarde-locales/en'),
  de: () => import('virtual:halovarde-locales/de'),
  nl: () => import('virtual:halovarde-locales/nl'),
  it: () => import('virtual:halovarde-locales/it'),
  es: () => import('virtual:halovarde-locales/es'),
};

export function isLanguage(value: unknown): value is Language {
  return typeof value === 'string' && (kLanguages as readonly string[]).includes(value);
}

/** "en-US" → "en" when supported, else null. */
function supported(tag: string | null | undefined): Language | null {
  const base = tag?.trim().toLowerCase().split(/[-_]/)[0];
  return isLanguage(base) ? base : null;
}

/** The saved choice, else the web view's language, else the page's language attribute, else French. */
export function detectLanguage(): Language {
  const fromNavigator = typeof navigator === 'undefined' ? null : navigator.language;
  const fromPage = typeof document === 'undefined' ? null : document.documentElement.lang;
  return supported(readItem(kLocaleKey)) ?? supported(fromNavigator) ?? supported(fromPage) ?? kDefaultLanguage;
}

/** The Intl locale used for dates and numbers in a language (fr-FR by default). */
export function intlLocale(language: string = i18n.language): string {
  return isLanguage(language) ? kIntlLocales[language] : kIntlLocales.fr;
}

void i18n.use(initReactI18next).init({
  lng: kDefaultLanguage,
  fallbackLng: kDefaultLanguage,
  supportedLngs: [...kLanguages],
  resources: { fr: { translation: fr } },
  partialBundledLanguages: true,
  interpolation: { escapeValue: false },
  returnNull: false,
  initAsync: false,
});

async function ensureLoaded(language: Language): Promise<void> {
  if (language === 'fr' || i18n.hasResourceBundle(language, 'translation')) return;
  const module = await loaders[language]();
  i18n.addResourceBundle(language, 'translation', module.default, true, true);
}

/** Switches the interface language (loading its texts first) without saving the choice. */
export async function applyLanguage(language: Language): Promise<void> {
  await ensureLoaded(language);
  await i18n.changeLanguage(language);
  if (typeof document !== 'undefined') document.documentElement.lang = language;
}

/** Switches the interface language and remembers it under "halovarde_locale". */
export async function setLanguage(language: Language): Promise<void> {
  await applyLanguage(language);
  writeItem(kLocaleKey, language);
}

export const t = i18n.t.bind(i18n);
export default i18n;
