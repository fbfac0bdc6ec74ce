// A text for the user given as a translation key with its values, so that pure rules name what
// to say without knowing the language.
export interface Message {
  key: string;
  values?: Record<string, string | number>;
}
