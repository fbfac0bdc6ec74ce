/*
 * Computes and checks one-time codes, and prepares the secret an authenticator app needs. Hotp
 * does the real work: it turns a secret and a counter into digits. TotpAt feeds it the time
 * divided into steps, and MatchTotp calls it for three neighbouring steps. Nothing is stored here,
 * so a code works only once if the caller keeps the returned step and passes it back as
 * last_used_step.
 */
#include "auth/totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include "core/crypto/encoding.h"

namespace halovarde::auth {
namespace {

const EVP_MD* Digest(OtpHash hash) {
  switch (hash) {
    case OtpHash::kSha256: return EVP_sha256();
    case OtpHash::kSha512: return EVP_sha512();
    case OtpHash::kSha1: break;
  }
  return EVP_sha1();
}

// Works on unsigned bytes because std::isalnum is undefined for negative values and the shift must
// give an index from 0 to 15. "@" is 0x40 and becomes "%40".
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

// `digits` must be at least 1, or the padding length at the end underflows.
std::string Hotp(std::string_view secret, std::uint64_t counter, int digits, OtpHash hash) {
  unsigned char message[8];
  // The counter is hashed as eight bytes, most significant first, whatever the machine's byte
  // order.
  for (int i = 7; i >= 0; --i) {
    message[i] = static_cast<unsigned char>(counter & 0xff);
    counter >>= 8;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_len = 0;
  HMAC(Digest(hash), secret.data(), static_cast<int>(secret.size()), message, sizeof message, mac, &mac_len);
  // The last byte's low four bits give an offset of 0 to 15, so the four bytes read end at index
  // 18 at most, inside even SHA-1's 20 bytes. Masking the top bit keeps the number below 2^31.
  int offset = mac[mac_len - 1] & 0x0f;
  std::uint32_t binary = (std::uint32_t(mac[offset] & 0x7f) << 24) | (std::uint32_t(mac[offset + 1]) << 16) |
                         (std::uint32_t(mac[offset + 2]) << 8) | std::uint32_t(mac[offset + 3]);
  std::uint64_t modulo = 1;
  for (int i = 0; i < digits; ++i) modulo *= 10;
  std::string code = std::to_string(binary % modulo);
  // to_string drops leading zeros: 7081804 with 8 digits becomes "07081804".
  return std::string(static_cast<std::size_t>(digits) - code.size(), '0') + code;
}

std::string TotpAt(std::string_view secret, std::int64_t unix_seconds, const TotpParams& params) {
  return Hotp(secret, static_cast<std::uint64_t>(unix_seconds / params.step_seconds), params.digits, params.hash);
}

std::optional<std::int64_t> MatchTotp(std::string_view secret, std::string_view code, std::int64_t unix_seconds,
                                      std::optional<std::int64_t> last_used_step, const TotpParams& params) {
  // Must come before the comparison, which reads expected.size() bytes from both buffers.
  if (code.size() != static_cast<std::size_t>(params.digits)) return std::nullopt;
  std::int64_t current = unix_seconds / params.step_seconds;
  std::optional<std::int64_t> matched;
  // Every candidate is computed and compared, so the time taken does not tell which one matched.
  for (std::int64_t step = current - 1; step <= current + 1; ++step) {
    std::string expected = Hotp(secret, static_cast<std::uint64_t>(step), params.digits, params.hash);
    if (sodium_memcmp(expected.data(), code.data(), expected.size()) == 0 && !matched) matched = step;
  }
  // If step 37037037 was used last, a code from 37037036 or 37037037 is refused and one from
  // 37037038 passes.
  if (!matched || (last_used_step && *matched <= *last_used_step)) return std::nullopt;
  return matched;
}

// These are raw bytes, not text; OtpauthUri encodes them as base32.
std::string NewTotpSecret() {
  std::string secret(20, '\0');
  randombytes_buf(secret.data(), secret.size());
  return secret;
}

std::string OtpauthUri(std::string_view issuer, std::string_view account, std::string_view secret) {
  std::string label = PercentEncode(issuer) + ":" + PercentEncode(account);
  // The fixed algorithm, digits and period repeat the defaults of TotpParams. Change them
  // together, or apps will show codes that MatchTotp refuses.
  return "otpauth://totp/" + label + "?secret=" + crypto::Base32Encode(secret) + "&issuer=" + PercentEncode(issuer) +
         "&algorithm=SHA1&digits=6&period=30";
}

}  // namespace halovarde::auth
