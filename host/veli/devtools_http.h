// The loopback HTTP reader used for the browser's DevTools endpoints (/json/version, /json/list).
// Written on plain sockets: one GET with "Connection: close", headers read byte by byte, the body
// sized by Content-Length. The status code is not examined.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "veli/socket.h"

namespace halovarde::veli {

inline constexpr std::size_t kMaxHeaderBytes = 8192;
inline constexpr int kHttpReceiveTimeoutMs = 3000;

inline constexpr const char* kHeaderTooLong = "en-tête DevTools trop long";
inline constexpr const char* kNoLength = "réponse DevTools sans longueur";
inline constexpr const char* kClosedEarly = "connexion DevTools fermée";

// Reads up to and including the blank line ending a header block; throws VeliError(too_long)
// when the block exceeds `limit` bytes, VeliError(kClosedEarly) at the end of the stream.
std::string ReadHeaderBlock(ByteReader& in, std::size_t limit, const char* too_long);

// The body of an HTTP answer read from `in`: header block, Content-Length, exactly that many
// bytes, invalid UTF-8 replaced by U+FFFD. Throws VeliError with the texts above.
std::string ReadHttpResponse(ByteReader& in);

// GET `path` on 127.0.0.1:port; answers the body text. Throws VeliError.
std::string HttpGet(std::uint16_t port, std::string_view path);

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace halovarde::veli
