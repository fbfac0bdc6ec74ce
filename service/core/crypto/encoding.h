// Text encodings of binary data used by the credentials: URL-safe base64 without padding (JSON
// Web Tokens, sealed secrets) and RFC 4648 base32 (authenticator-app secrets).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace halovarde::crypto {

std::string Base64UrlEncode(std::string_view bytes);
// Nothing for text that is not unpadded URL-safe base64.
std::optional<std::string> Base64UrlDecode(std::string_view text);

// Upper-case base32 without padding.
std::string Base32Encode(std::string_view bytes);
// Accepts either case, ignores spaces and trailing '='; nothing for any other character.
std::optional<std::string> Base32Decode(std::string_view text);

}  // namespace halovarde::crypto
