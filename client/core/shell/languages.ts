// The six interface languages in their display order, with their own names and flags. A flag is
// a small image of the bundle (never an emoji, which machines without an emoji font draw as
// boxes); the list itself shows each language's code.
import type { Language } from '../i18n/i18n';

export interface LanguageChoice {
  code: Language;
  name: string;
  /** The flag's image, at the root of the built client. */
  flag: string;
}

const choice = (code: Language, name: string): LanguageChoice => ({ code, name, flag: `/svg/flags/${code}.svg` });

export const kLanguageChoices: readonly LanguageChoice[] = [
  choice('fr', 'Français'),
  choice('en', 'English'),
  choice('de', 'Deutsch'),
  choice('nl', 'Nederlands'),
  choice('it', 'Italiano'),
  choice('es', 'Español'),
];

/** The text of a language in the list: "FR · Français". */
export function languageLabel(language: LanguageChoice): string {
  return `${language.code.toUpperCase()} · ${language.name}`;
}
