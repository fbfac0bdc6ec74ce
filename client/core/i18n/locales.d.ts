// The merged texts of one language (the "halovarde-locales" plugin of vite.config.ts).
declare module 'virtual:halovarde-locales/*' {
  const texts: Record<string, unknown>;
  export default texts;
}
