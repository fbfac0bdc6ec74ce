// Small pieces the account routes share: reading text fields, the refresh-token cookie, and
// refusals that carry a Retry-After.
#pragma once
#include <boost/json/object.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/database.h"
#include "core/http/request.h"
#include "core/http/response.h"
#include "core/http/router.h"

namespace halovarde::auth {

class AuthModule;

// A route handler calling `fn` with the module.
inline http::Handler Bind(AuthModule& auth, http::Response (*fn)(AuthModule&, http::Request&, Context&)) {
  return [&auth, fn](http::Request& req, Context& ctx) { return fn(auth, req, ctx); };
}

inline constexpr const char* kRefreshCookie = "halovarde_refresh";

// The text of a string member; empty when absent or not a string.
std::string TextField(const boost::json::object& body, std::string_view name);

// The refresh token of a request: the X-Refresh-Token header, else the cookie.
std::string RefreshTokenOf(const http::Request& req);
// The value of one cookie of the Cookie header, or empty.
std::string CookieValue(const http::Request& req, std::string_view name);

// Set-Cookie for the refresh token: HttpOnly, SameSite=Strict, Path=/api/auth, and Secure when
// asked. An empty token clears it.
std::string RefreshCookieHeader(const std::string& token, std::int64_t max_age_seconds, bool secure);
// True when one of `trusted_proxies` forwarded the request and says it came over https
// (X-Forwarded-Proto); the header of anyone else is not believed.
bool CameOverHttps(const http::Request& req, const std::vector<std::string>& trusted_proxies);

// The client's address: the peer's, or, when the peer is one of `trusted_proxies`, the nearest
// X-Forwarded-For entry that is not a trusted proxy (entries further left are the client's own
// claims and are not believed).
std::string ClientAddress(const http::Request& req, const std::vector<std::string>& trusted_proxies);

// An error answer with Retry-After.
http::Response TooManyAttempts(std::int64_t retry_after_seconds, std::string code, std::string message);

// A write transaction of a route that manages its own, joining the one already open when the
// dispatcher wrapped the call (a write sent with an Idempotency-Key).
class WriteTransaction {
 public:
  explicit WriteTransaction(db::Connection& conn) : conn_(conn), own_(!conn.InTransaction()) {
    if (own_) conn_.Begin(true);
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction() {
    if (own_ && !done_) try { conn_.Rollback(); } catch (...) {}
  }
  void Commit() {
    if (own_) conn_.Commit();
    done_ = true;
  }

 private:
  db::Connection& conn_;
  bool own_;
  bool done_ = false;
};

// The organisation-suspended refusal (403) of sign-in and refresh.
http::Response OrganizationSuspended();

}  // namespace halovarde::auth
