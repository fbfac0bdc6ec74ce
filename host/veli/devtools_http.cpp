/*
 * Fetches a text body over a loopback socket with a minimal HTTP client. HttpGet sends the
 * request, then ReadHttpResponse takes the header block through ReadHeaderBlock, gets the body
 * size from ContentLength and reads that many bytes. The body goes through SanitizeUtf8 last, once
 * complete, so a character split between two reads is not mistaken for invalid input. A missing
 * length or an early end of stream ends the exchange with VeliError.
 */
#include "veli/devtools_http.h"

#include <algorithm>
#include <cctype>

namespace halovarde::veli {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Works on a lowercased copy because header names are case-insensitive. The first matching line
// decides, and an unusable value there throws instead of looking further.
std::uint64_t ContentLength(const std::string& header) {
  std::string lower(header);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::string_view kName = "content-length:";
  std::size_t line_start = 0;
  while (line_start < lower.size()) {
    std::size_t line_end = lower.find("\r\n", line_start);
    if (line_end == std::string::npos) line_end = lower.size();
    std::string_view line(lower.data() + line_start, line_end - line_start);
    if (line.starts_with(kName)) {
      std::string_view value = Trim(line.substr(kName.size()));
      // Nineteen digits is the longest length that fits 64 bits whatever the digits, so stoull
      // below cannot overflow.
      if (value.empty() || value.size() > 19 ||
          !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
        throw VeliError(kNoLength);
      }
      return std::stoull(std::string(value));
    }
    line_start = line_end + 2;
  }
  throw VeliError(kNoLength);
}

}  // namespace

std::string ReadHeaderBlock(ByteReader& in, std::size_t limit, const char* too_long) {
  std::string header;
  char c;
  while (!header.ends_with("\r\n\r\n")) {
    if (header.size() >= limit) throw VeliError(too_long);
    // One byte at a time stops exactly after the blank line, leaving the first body byte in the
    // reader for the caller.
    if (in.Read(&c, 1) == 0) throw VeliError(kClosedEarly);
    header.push_back(c);
  }
  return header;
}

std::string ReadHttpResponse(ByteReader& in) {
  const std::string header = ReadHeaderBlock(in, kMaxHeaderBytes, kHeaderTooLong);
  std::uint64_t remaining = ContentLength(header);
  std::string body;
  char buf[8192];
  while (remaining > 0) {
    // The buffer grows only as bytes arrive, so a false length cannot reserve memory.
    std::size_t got = in.Read(buf, static_cast<std::size_t>(std::min<std::uint64_t>(remaining, sizeof buf)));
    if (got == 0) throw VeliError(kClosedEarly);
    body.append(buf, got);
    remaining -= got;
  }
  return SanitizeUtf8(body);
}

std::string HttpGet(std::uint16_t port, std::string_view path) {
  Socket s = Socket::ConnectLoopback(port);
  s.SetReceiveTimeout(kHttpReceiveTimeoutMs);
  s.WriteAll("GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
             "\r\nConnection: close\r\n\r\n");
  return ReadHttpResponse(s);
}

std::string SanitizeUtf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    // The high bits of the lead byte give the sequence length; 0 marks a stray continuation byte
    // or an impossible lead.
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    bool valid = len > 0 && i + len <= bytes.size();
    std::uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; valid && k < len; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      valid = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are invalid too.
    if (valid && len > 1) {
      // Smallest code point allowed for each length, indexed by len. C0 80 decodes to 0, below
      // 0x80, so it is refused as overlong.
      static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (valid) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      // Moves one byte only, so a valid character after a broken sequence survives: E2 82 41 gives
      // two replacements, then "A".
      i += 1;
    }
  }
  return out;
}

}  // namespace halovarde::veli
