// The six interface languages in their display order, with their own names and flags.
import type { Language } from '../i18n/i18n';

export interface LanguageChoice {
  code: Language;
  name: string;
  flag: string;
}

export const kLanguageChoices: readonly LanguageChoice[] = [
  { code: 'fr', name: 'Français', flag: '🇫🇷' },
  { code: 'en', name: 'English', flag: '🇬🇧' },
  { code: 'de', name: 'Deutsch', flag: '🇩🇪' },
  { code: 'nl', name: 'Nederlands', flag: '🇳🇱' },
  { code: 'it', name: 'Italiano', flag: '🇮🇹' },
  { code: 'es', name: 'Español', flag: '🇪🇸' },
];
