// Secrets the service must read back (second-factor keys) are stored sealed with the service's
// encryption key: XSalsa20-Poly1305 (libsodium secretbox), a fresh random nonce per value, the
// whole as "v1." and URL-safe base64 of nonce + ciphertext.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace halovarde::crypto {

// `key` is the 32-byte encryption key of Secrets.
std::string Seal(std::string_view key, std::string_view plaintext);
// Nothing when the text was not sealed with this key or was altered.
std::optional<std::string> Unseal(std::string_view key, std::string_view sealed);

}  // namespace halovarde::crypto
