/*
 * Issues access tokens tied to a stored session and turns a presented token back into a principal.
 * CompleteSignIn opens the session first, since the access token carries its id; a later request
 * brings that token to Verify, which reads the claims through ReadAccessToken and then checks
 * session, user and organisation against the database. The signing key comes from the shared
 * services, the lifetimes and proxy list from the options. The mailer is guarded by the mutex, so
 * it can be replaced while another thread fetches it.
 */
#include "auth/module.h"

#include <boost/json.hpp>

#include <spdlog/spdlog.h>

#include "auth/account_routes.h"
#include "auth/http_support.h"
#include "auth/jwt.h"
#include "auth/routes.h"
#include "core/clock.h"
#include "core/secrets.h"
#include "org/users.h"

namespace halovarde::auth {
namespace json = boost::json;

AuthModule::AuthModule(Services& services, AuthOptions options, std::shared_ptr<Mailer> mailer)
    : services_(services), options_(std::move(options)), mailer_(std::move(mailer)) {}

// The returned function holds a pointer to this module, so it must not be called after the module
// is destroyed.
TokenVerifier AuthModule::Verifier() {
  return [this](const std::string& token, db::Connection& conn) { return Verify(token, conn); };
}

TokenVerifier AuthModule::SessionVerifier() {
  return [this](const std::string& token, db::Connection& conn) { return Verify(token, conn, true); };
}

std::string AuthModule::SignAccessToken(const std::string& user_id, const std::string& org_id,
                                        const std::string& session_id) const {
  std::int64_t now = UnixSeconds();
  // With the default lifetime of 15 minutes, a token issued at second 1000 gets exp 1900. The typ
  // value is what ReadAccessToken insists on, so another kind of token signed with the same key
  // does not pass as an access token.
  json::object claims{{"sub", user_id}, {"org", org_id}, {"sid", session_id}, {"typ", "access"},
                      {"iat", now},     {"exp", now + options_.access_ttl.count()}};
  return SignJwt(claims, services_.secrets.token_signing_key);
}

std::optional<AccessClaims> AuthModule::ReadAccessToken(const std::string& token, bool allow_expired) const {
  auto check = VerifyJwt(token, services_.secrets.token_signing_key, UnixSeconds());
  if (!check.ok() && !(allow_expired && check.status == JwtStatus::kExpired)) return std::nullopt;
  const auto& c = check.claims;
  auto text = [&](const char* name) {
    const auto* v = c.if_contains(name);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
  };
  if (text("typ") != "access") return std::nullopt;
  AccessClaims out{text("sub"), text("org"), text("sid"), 0};
  // A claim that is absent or not a string was read as empty, so this one test also refuses claims
  // of the wrong type.
  if (out.user_id.empty() || out.organization_id.empty() || out.session_id.empty()) return std::nullopt;
  if (const auto* exp = c.if_contains("exp"); exp && exp->is_number()) out.expires = exp->to_number<std::int64_t>();
  return out;
}

std::optional<Principal> AuthModule::Verify(const std::string& token, db::Connection& conn, bool allow_expired) const {
  auto claims = ReadAccessToken(token, allow_expired);
  if (!claims) return std::nullopt;
  // The session id alone is not enough: the session must belong to the token's user, and that user
  // must still be in the token's organisation. A user moved to another organisation therefore gets
  // no row, and the old token stops working.
  auto rows = conn.Query("SELECT u.email, u.role, u.status, u.can_login, u.deleted_at, o.suspended, s.revoked_at "
                         "FROM auth_sessions s JOIN users u ON u.id = s.user_id "
                         "JOIN organizations o ON o.id = u.organization_id "
                         "WHERE s.id = ? AND s.user_id = ? AND u.organization_id = ?",
                         {claims->session_id, claims->user_id, claims->organization_id})
                  .rows;
  if (rows.empty()) return std::nullopt;
  const auto& r = rows[0];
  if (!r["revoked_at"].IsNull() || r["status"].AsString() != "active" || !r["can_login"].AsBool() ||
      !r["deleted_at"].IsNull() || r["suspended"].AsBool())
    return std::nullopt;
  // Role and email come from the row, not from the token, so a change to either shows on the next
  // request without a new token.
  return Principal{claims->user_id, claims->organization_id, r["role"].AsString(), r["email"].AsString(),
                   org::EffectivePermissions(conn, claims->user_id)};
}

void AuthModule::RegisterRoutes(http::Router& router) {
  RegisterSignInRoutes(router, *this);
  RegisterMeRoutes(router, *this);
  RegisterAccountRoutes(router, *this);
}

void AuthModule::SetMailer(std::shared_ptr<Mailer> mailer) {
  std::lock_guard lock(mu_);
  mailer_ = std::move(mailer);
}

// Returns a shared pointer by value: a caller in the middle of sending keeps the old mailer alive
// even if SetMailer replaces it meanwhile.
std::shared_ptr<Mailer> AuthModule::mailer() const {
  std::lock_guard lock(mu_);
  return mailer_;
}

std::string AuthModule::ClientAddress(const http::Request& req) const {
  // The namespace must be spelled out, because inside the class the plain name finds this member
  // and hides the free function.
  return auth::ClientAddress(req, options_.trusted_proxies);
}

DeviceContext AuthModule::Device(const http::Request& req) const {
  return DeviceContext::FromRequest(req, ClientAddress(req));
}

// Trailing slashes of the base are dropped but none is added, so path has to begin with one:
// "base//" and "/x" give "base/x".
std::string AuthModule::PublicLink(const std::string& path) const {
  std::string base = options_.public_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

http::Response AuthModule::CompleteSignIn(db::Connection& conn, const http::Request& req, const org::UserRecord& user) {
  // Comes before the answer is built, because the access token needs the new session id and both
  // body and cookie need the refresh token.
  auto issued = StartSession(conn, user.id, user.organization_id, Device(req), options_.sessions);
  conn.Query("UPDATE users SET last_login_at = ? WHERE id = ?", {NowIso(), user.id});
  json::object body{{"accessToken", SignAccessToken(user.id, user.organization_id, issued.session_id)},
                    {"refreshToken", issued.refresh_token},
                    {"tokenType", "Bearer"},
                    {"expiresIn", options_.access_ttl.count()},
                    {"user", UserJson(user)}};
  auto res = http::Response::Json(body);
  res.SetHeader("Set-Cookie", RefreshCookie(req, issued.refresh_token));
  // The body holds both tokens, so no cache may keep it.
  res.SetHeader("Cache-Control", "no-store");
  return res;
}

std::string AuthModule::RefreshCookie(const http::Request& req, const std::string& token) const {
  return RefreshCookieHeader(token, options_.sessions.refresh_ttl.count(), CameOverHttps(req, options_.trusted_proxies));
}

// The members are picked one by one, which keeps the password hash and the TOTP secret of the
// record out of answers. An empty civility becomes null; the other texts are sent as they are,
// even when empty.
json::object UserJson(const org::UserRecord& u) {
  auto opt = [](const std::string& s) { return s.empty() ? json::value(nullptr) : json::value(s); };
  return {{"id", u.id},
          {"email", u.email},
          {"firstName", u.first_name},
          {"lastName", u.last_name},
          {"civility", opt(u.civility)},
          {"role", u.role},
          {"organizationId", u.organization_id},
          {"twoFactorEnabled", u.totp_enabled}};
}

void AuthModule::PurgeAtStart(db::Connection& conn) {
  if (auto n = PurgeExpiredCredentials(conn)) spdlog::info("{} expired session record(s) removed", n);
}

void AuthModule::Revocation::RevokeUserSessions(db::Connection& conn, const std::string& user_id,
                                                const std::string& reason) {
  // Without the qualifier this call would find the member itself, which takes the same arguments,
  // and recurse without end.
  auth::RevokeUserSessions(conn, user_id, reason);
}

}  // namespace halovarde::auth
