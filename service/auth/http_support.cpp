/*
 * Reads credentials and connection facts out of request headers, and builds the refresh cookie and
 * two refusals. The text lookups answer a missing value with an empty string, so a caller cannot
 * tell absent from empty. Forwarding headers count only when the direct peer is in the caller's
 * proxy list, and they are read from the right, the end nearest this service. Nothing is kept
 * between calls.
 */
#include "auth/http_support.h"

#include <algorithm>

#include "core/http/api_error.h"
#include "core/http/dispatcher.h"

namespace halovarde::auth {

std::string TextField(const boost::json::object& body, std::string_view name) {
  const auto* v = body.if_contains(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

std::string CookieValue(const http::Request& req, std::string_view name) {
  std::string header = req.Header("Cookie");
  std::string_view rest(header);
  while (!rest.empty()) {
    auto semi = rest.find(';');
    std::string_view pair = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    // Only the first equals sign splits a pair, so a value may contain more of them: "a=b=c" has
    // the name a and the value "b=c". The first cookie with the name wins.
    auto eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
  }
  return {};
}

std::string RefreshTokenOf(const http::Request& req) {
  std::string header = req.Header("X-Refresh-Token");
  return header.empty() ? CookieValue(req, kRefreshCookie) : header;
}

std::string RefreshCookieHeader(const std::string& token, std::int64_t max_age_seconds, bool secure) {
  std::string cookie = kRefreshCookie;
  cookie += "=" + token;
  // Max-Age=0 makes the browser drop the cookie. Name and Path have to match those it was set
  // with, or the old cookie would survive the clearing.
  cookie += "; Path=/api/auth; Max-Age=" + std::to_string(token.empty() ? 0 : max_age_seconds);
  cookie += "; HttpOnly; SameSite=Strict";
  if (secure) cookie += "; Secure";
  return cookie;
}

bool CameOverHttps(const http::Request& req, const std::vector<std::string>& trusted_proxies) {
  // Addresses are compared as exact text, so a range or another spelling of the same address does
  // not match.
  if (std::find(trusted_proxies.begin(), trusted_proxies.end(), req.remote_address) == trusted_proxies.end())
    return false;
  // The nearest proxy's word is the last entry of the list.
  std::string proto = req.Header("X-Forwarded-Proto");
  auto comma = proto.rfind(',');
  std::string_view last = comma == std::string::npos ? std::string_view(proto) : std::string_view(proto).substr(comma + 1);
  while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  return last == "https";
}

std::string ClientAddress(const http::Request& req, const std::vector<std::string>& trusted_proxies) {
  auto trusted = [&](std::string_view a) {
    return std::find(trusted_proxies.begin(), trusted_proxies.end(), a) != trusted_proxies.end();
  };
  std::string address = req.remote_address;
  if (!trusted(address)) return address;
  std::string forwarded = req.Header("X-Forwarded-For");
  std::string_view rest(forwarded);
  // With P1 and the peer trusted and the header "X, C, P1", address becomes P1, then C, where the
  // walk stops without reading X. If every entry is trusted, the leftmost one is the result.
  while (!rest.empty()) {
    auto comma = rest.rfind(',');
    std::string_view hop = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    while (!hop.empty() && hop.front() == ' ') hop.remove_prefix(1);
    while (!hop.empty() && hop.back() == ' ') hop.remove_suffix(1);
    // An empty entry ends the walk and keeps the last address taken, at worst the peer's own.
    if (hop.empty()) break;
    address = std::string(hop);
    if (!trusted(hop)) break;
  }
  return address;
}

http::Response TooManyAttempts(std::int64_t retry_after_seconds, std::string code, std::string message) {
  auto r = http::ErrorResponse(http::ApiError(429, std::move(code), std::move(message)));
  r.SetHeader("Retry-After", std::to_string(retry_after_seconds));
  return r;
}

http::Response OrganizationSuspended() {
  return http::ErrorResponse(http::ApiError(403, "ORGANIZATION_SUSPENDED",
                                            "L'accès de votre organisation est suspendu. Contactez votre administrateur."));
}

}  // namespace halovarde::auth
