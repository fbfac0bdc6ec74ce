// Time-based one-time passwords (RFC 6238 over RFC 4226 HOTP), as authenticator apps compute
// them: HMAC-SHA-1 by default, 30-second steps, 6 digits.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halovarde::auth {

enum class OtpHash { kSha1, kSha256, kSha512 };

struct TotpParams {
  OtpHash hash = OtpHash::kSha1;
  int digits = 6;
  std::int64_t step_seconds = 30;
};

// The HOTP value for `counter`, zero-padded to `digits`.
std::string Hotp(std::string_view secret, std::uint64_t counter, int digits = 6, OtpHash hash = OtpHash::kSha1);
// The code of the step that holds `unix_seconds`.
std::string TotpAt(std::string_view secret, std::int64_t unix_seconds, const TotpParams& params = {});

// Checks `code` against the steps around `unix_seconds` (one step either side, for clock drift)
// and returns the step it matched. A step at or before `last_used_step` is refused, so a code
// cannot be replayed.
std::optional<std::int64_t> MatchTotp(std::string_view secret, std::string_view code, std::int64_t unix_seconds,
                                      std::optional<std::int64_t> last_used_step, const TotpParams& params = {});

// 20 random bytes (the RFC's recommended SHA-1 key size).
std::string NewTotpSecret();
// The otpauth:// address authenticator apps read from a QR code.
std::string OtpauthUri(std::string_view issuer, std::string_view account, std::string_view secret);

}  // namespace halovarde::auth
