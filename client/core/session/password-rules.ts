// The two rules of a new password: at least 12 characters, and equal to its confirmation.

export const kMinPasswordLength = 12;

/** The translation key of the first rule broken, or null when the password is acceptable. */
export function passwordProblem(password: string, confirmation: string): string | null {
  if ([...password].length < kMinPasswordLength) return 'invite.error_password_min';
  if (password !== confirmation) return 'invite.error_password_mismatch';
  return null;
}
