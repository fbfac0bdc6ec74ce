// Random identifiers and credentials. All randomness comes from libsodium's CSPRNG.
#pragma once
#include <string>
#include <string_view>

namespace halovarde {

// A random RFC 4122 version-4 UUID, lower case.
std::string NewUuid();
// True for the canonical 8-4-4-4-12 hexadecimal form (any version).
bool IsUuid(std::string_view text);
// `bytes` random bytes as URL-safe base64 without padding (a token to hand out).
std::string RandomToken(std::size_t bytes = 32);
// Lower-case hex SHA-256 of `data` (fingerprints, stored token hashes).
std::string Sha256Hex(std::string_view data);
// Constant-time comparison of two texts of any length.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace halovarde
