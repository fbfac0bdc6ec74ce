// Escape reaches every open dialog at once (each listens on the window): a dialog of these
// screens closes on it only when no other dialog (a stop dialog, a question) lies on top of it.
export function hasDialogOnTop(): boolean {
  return document.querySelectorAll('.hv-modal').length > 1;
}
