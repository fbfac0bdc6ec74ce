/*
 * Masks credentials in a request target before it is written to a log. RedactTarget cuts the
 * target at the first '?', hands the path to RedactPath and walks the query pairs itself, judging
 * each by its key. The rest of the text is copied as received, still percent-encoded, so a log
 * line can be compared with the request.
 */
#include "core/http/redact.h"

#include "core/http/request.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace halovarde::http {
namespace {
bool IsSensitive(std::string_view key) {
  std::string lower(key);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Matched as substrings of the lowercased key, so "access_token" and "apiKey" are caught, and so
  // is a harmless "postcode".
  static constexpr std::array<std::string_view, 9> kWords = {
      "token", "key", "password", "secret", "code", "signature", "auth", "session", "jwt"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}
// Paths whose next segment is a credential: mailed links and public pages opened by a token.
constexpr std::array<std::string_view, 8> kTokenPaths = {
    "/api/public/user-invitations/", "/api/public/user-password-resets/", "/activate/", "/inviter/",
    "/reset-password/", "/suivi/", "/disponibilites/", "/api/public/"};

std::string RedactPath(std::string_view path) {
  for (std::string_view prefix : kTokenPaths) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = path.substr(prefix.size());
    if (prefix == "/api/public/") {
      // Other public endpoints name a resource first ("/api/public/<resource>/<token>…").
      auto slash = rest.find('/');
      if (slash == std::string_view::npos) return std::string(path);
      // "/api/public/trips/abc" moves the prefix to "/api/public/trips/" and leaves "abc" as the
      // segment to mask.
      prefix = path.substr(0, prefix.size() + slash + 1);
      rest = rest.substr(slash + 1);
    }
    if (rest.empty()) return std::string(path);
    auto end = rest.find('/');
    return std::string(prefix) + "***" + std::string(end == std::string_view::npos ? "" : rest.substr(end));
  }
  return std::string(path);
}
}  // namespace

std::string RedactTarget(std::string_view target) {
  auto q = target.find('?');
  if (q == std::string_view::npos) return RedactPath(target);
  std::string out = RedactPath(target.substr(0, q)) + "?";
  std::string_view qs = target.substr(q + 1);
  bool first = true;
  while (true) {
    auto amp = qs.find('&');
    std::string_view pair = qs.substr(0, amp);
    if (!first) out.push_back('&');
    first = false;
    auto eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    // Keys are checked decoded too, to catch spellings such as "%74oken".
    std::string decoded = PercentDecode(key, true).value_or(std::string(key));
    // A pair without '=' has no value to hide and is copied whole.
    if (eq != std::string_view::npos && (IsSensitive(key) || IsSensitive(decoded))) {
      out.append(key).append("=***");
    } else {
      out.append(pair);
    }
    if (amp == std::string_view::npos) break;
    qs = qs.substr(amp + 1);
  }
  return out;
}

}  // namespace halovarde::http
