// Passwords: argon2id hashes (libsodium's crypto_pwhash_str, self-describing text), the rules a
// new password must meet, and generated passwords. Each hash or check takes 64 MiB for a moment;
// at most four run at once, so a burst of sign-ins queues instead of exhausting memory.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace halovarde::crypto {

inline constexpr std::size_t kMinPasswordChars = 12;
inline constexpr std::size_t kMaxPasswordChars = 256;

// The "$argon2id$…" text to store. Throws std::runtime_error when memory is short.
std::string HashPassword(std::string_view password);
// Constant-time check against a stored hash; false for an empty or malformed hash.
bool VerifyPassword(std::string_view password, const std::string& stored_hash);
// Spends the time of a real check, for callers that have no hash to check against (an unknown
// address must take as long as a wrong password).
void SpendPasswordCheckTime(std::string_view password);

// The French message for a password that breaks a rule, or nothing when it is acceptable.
// Lengths count characters (UTF-8 code points), not bytes.
std::optional<std::string> PasswordRuleViolation(std::string_view password);

// `length` characters from an alphabet without look-alikes (no I, O, i, l, o, 0, 1).
std::string GeneratePassword(std::size_t length = 16);

}  // namespace halovarde::crypto
