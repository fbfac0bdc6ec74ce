/*
 * Wraps libsodium for identifiers, tokens, hashes and comparison. The functions that call the
 * library first go through EnsureSodium, which initialises it once per process, so callers need no
 * setup step. ConstantTimeEquals builds on Sha256Hex, while IsUuid is a plain text check.
 */
#include "core/ids.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace halovarde {
namespace {
struct SodiumInit {
  SodiumInit() {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  }
};
// The local static is initialised once even when threads race here; if the constructor throws, the
// next call tries again.
void EnsureSodium() { static SodiumInit init; }
}  // namespace

std::string NewUuid() {
  EnsureSodium();
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  // The high half of byte 6 becomes the version, 4: 0xab turns into 0x4b.
  b[6] = (b[6] & 0x0f) | 0x40;
  // The top two bits of byte 8 become the variant, binary 10: 0x12 turns into 0x92.
  b[8] = (b[8] & 0x3f) | 0x80;
  // 32 hex digits, 4 dashes and the terminating null.
  char out[37];
  std::snprintf(out, sizeof out,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return out;
}

bool IsUuid(std::string_view t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Either letter case passes. The cast matters because isxdigit is undefined for negative char
    // values.
    if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  return true;
}

std::string RandomToken(std::size_t bytes) {
  EnsureSodium();
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // The length includes the terminating null: 32 bytes need 43 characters, so 44 are reserved and
  // the resize below cuts the text to 43.
  std::string out(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::string Sha256Hex(std::string_view data) {
  EnsureSodium();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Compare digests so the time does not depend on where the texts differ, nor on their lengths.
  std::string da = Sha256Hex(a), db = Sha256Hex(b);
  // Both digests are 64 characters long, so one length serves for both.
  return sodium_memcmp(da.data(), db.data(), da.size()) == 0;
}

}  // namespace halovarde
