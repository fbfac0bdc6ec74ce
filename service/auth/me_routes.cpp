// The signed-in user's own routes: who am I, the device report, and the second factor.
#include <boost/json.hpp>

#include "auth/http_support.h"
#include "auth/jwt.h"
#include "auth/module.h"
#include "auth/routes.h"
#include "auth/store.h"
#include "auth/totp.h"
#include "core/clock.h"
#include "core/context.h"
#include "core/crypto/encoding.h"
#include "core/crypto/password.h"
#include "core/crypto/sealed.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "core/secrets.h"
#include "org/organizations.h"
#include "org/users.h"

namespace halovarde::auth {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// Reads the full user record, because handlers need fields such as the password hash and the
// sealed TOTP secret that the request's principal does not carry. An account that can no longer be
// found is answered as unauthorized, so callers can use the result without a check.
org::UserRecord CurrentUser(Context& ctx) {
  auto user = org::FindUserById(ctx.db(), ctx.user().user_id);
  if (!user) throw ApiError::Unauthorized();
  return *user;
}

json::object OrganizationJson(db::Connection& conn, const std::string& org_id) {
  auto org = org::FindOrganization(conn, org_id);
  // The id comes from a user record just read, so a missing organisation is treated like a missing
  // user: the caller is no longer validly signed in.
  if (!org) throw ApiError::Unauthorized();
  return json::object{{"id", org->id},
                      {"name", org->name},
                      {"type", org->type},
                      {"default_locale", org->default_locale},
                      {"country_code", org->country_code},
                      {"timezone", org->timezone},
                      {"suspended", org->suspended}};
}

Response Me(AuthModule&, Request&, Context& ctx) {
  auto user = CurrentUser(ctx);
  json::array roles;
  for (const auto& r : org::UserRoles(ctx.db(), user.id))
    roles.push_back(json::object{{"id", r.id}, {"name", r.name}, {"slug", r.slug}, {"description", r.description},
                                 {"is_system", r.is_system}});
  json::array permissions;
  // Permissions are taken from the request's context, while the roles above are queried here; the
  // two lists are independent and the client gets both.
  for (const auto& p : ctx.user().permissions) permissions.emplace_back(p);
  return Response::Json(json::object{{"user", UserJson(user)},
                                     {"organization", OrganizationJson(ctx.db(), user.organization_id)},
                                     {"roles", std::move(roles)},
                                     {"permissions", std::move(permissions)}});
}

// Keeps the known members of the report, each of its expected type and length.
json::object DeviceReport(const json::object& body) {
  // Builds a fresh object instead of filtering the body, so a member not named here can never
  // reach the stored report. A member that fails its test is left out without an error, and an
  // empty report is still recorded.
  json::object out;
  for (const char* name : {"language", "timezone", "screen", "network_effective", "network_type", "device_name"}) {
    std::string text = TextField(body, name);
    // The limit counts bytes, not characters, and a longer text is dropped whole rather than cut:
    // 60 letters "é" take 120 bytes in UTF-8 and are left out.
    if (!text.empty() && text.size() <= 100) out[name] = text;
  }
  // Any JSON number is accepted, whole or fractional, and kept as a double; its range is not
  // checked.
  if (const auto* level = body.if_contains("battery_level"); level && level->is_number())
    out["battery_level"] = level->to_number<double>();
  if (const auto* charging = body.if_contains("battery_charging"); charging && charging->is_bool())
    out["battery_charging"] = charging->as_bool();
  return out;
}

Response DeviceInfo(AuthModule& auth, Request& req, Context& ctx) {
  // The token is read a second time because the report belongs to one session, and the principal
  // that Verify builds has no session id.
  auto claims = auth.ReadAccessToken(req.BearerToken());
  if (!claims) throw ApiError::Unauthorized();
  auto device = auth.Device(req);
  RecordDeviceReport(ctx.db(), claims->session_id, claims->user_id, json::serialize(DeviceReport(req.Json())), device);
  return Response::NoContent();
}

ApiError SecondFactorConflict(std::string code, std::string message) {
  return ApiError::Conflict(std::move(code), std::move(message));
}

// Starts enrolment: a new secret, kept sealed and inactive until a code from it is confirmed.
Response SecondFactorSetup(AuthModule& auth, Request&, Context& ctx) {
  auto user = CurrentUser(ctx);
  // A factor already in force is not replaced here; it has to be turned off first, which asks for
  // the password.
  if (user.totp_enabled)
    throw SecondFactorConflict("TWO_FACTOR_ALREADY_ENABLED", "La vérification en deux étapes est déjà activée.");
  std::string secret = NewTotpSecret();
  // Only the sealed form goes to the database. The plain secret leaves in this one answer, as
  // Base32 for typing in and inside the URI for an authenticator app.
  org::StartTotpEnrolment(ctx.db(), user.id, crypto::Seal(auth.services().secrets.encryption_key, secret));
  auto res = Response::Json(json::object{{"secret", crypto::Base32Encode(secret)},
                                         {"otpauthUrl", OtpauthUri("Halovarde", user.email, secret)}});
  res.SetHeader("Cache-Control", "no-store");  // a secret: no cache keeps it
  return res;
}

Response SecondFactorEnable(AuthModule& auth, Request& req, Context& ctx) {
  auto user = CurrentUser(ctx);
  if (user.totp_enabled)
    throw SecondFactorConflict("TWO_FACTOR_ALREADY_ENABLED", "La vérification en deux étapes est déjà activée.");
  // Setup must have run before. If the stored value does not unseal to a secret, the user is told
  // to generate a key first.
  auto secret = crypto::Unseal(auth.services().secrets.encryption_key, user.totp_secret);
  if (!secret)
    throw SecondFactorConflict("TWO_FACTOR_NOT_STARTED", "Commencez par générer une clé d'authentification.");
  // The code is checked against the secret from setup, which proves that the authenticator app
  // really holds it before sign-in starts to depend on it.
  auto step = MatchTotp(*secret, TextField(req.Json(), "code"), UnixSeconds(), std::nullopt);
  if (!step) throw ApiError(422, "INVALID_2FA_CODE", "Code de vérification invalide.");
  // The matched time step is handed over together with the activation, not just the fact that a
  // code matched.
  org::EnableTotp(ctx.db(), user.id, *step);
  return Response::Json(json::object{{"twoFactorEnabled", true}});
}

// Turning the second factor off asks for the password again (a stolen access token is not enough).
Response SecondFactorDisable(AuthModule& auth, Request& req, Context& ctx) {
  auto user = CurrentUser(ctx);
  // The key is built from a hash, so the attempt counter does not hold the email address in clear.
  // It must be the same string for CountAttempt and ForgiveAttempt, or a correct password would
  // not give its attempt back.
  std::string bucket = "login:account:" + Sha256Hex(user.email);
  auto& conn = ctx.db();
  std::int64_t wait = 0;
  {
    // The block ends this transaction before the slow password hash is computed. When the route
    // owns the transaction, the count is already committed by then, so the exception for a wrong
    // password cannot undo it.
    WriteTransaction count(conn);  // counted before the check, so concurrent guesses cannot outrun it
    wait = CountAttempt(conn, bucket, auth.options().account_throttle);
    count.Commit();
  }
  // A non-zero wait becomes the Retry-After seconds, and the password is not looked at, so even
  // the right one is refused until the wait is over.
  if (wait) return TooManyAttempts(wait, "TOO_MANY_ATTEMPTS", "Trop de tentatives. Réessayez dans quelques minutes.");
  bool ok = crypto::VerifyPassword(TextField(req.Json(), "password"), user.password_hash);
  if (!ok) throw ApiError(422, "INVALID_PASSWORD", "Mot de passe incorrect.");
  // Giving the attempt back and turning the factor off belong together: if either call throws, the
  // destructor rolls back a transaction opened here, and neither change stays.
  WriteTransaction tx(conn);
  ForgiveAttempt(conn, bucket);
  org::DisableTotp(conn, user.id);
  tx.Commit();
  return Response::Json(json::object{{"twoFactorEnabled", false}});
}

}  // namespace

// Each bound handler keeps a reference to the module, so the module must outlive the router.
void RegisterMeRoutes(http::Router& router, AuthModule& auth) {
  using http::Auth;
  // Every member manages their own session and second factor: no permission beyond signing in.
  router.Add({"GET", "/api/me", Auth::kSelf, "", Bind(auth, Me)});
  router.Add({"PATCH", "/api/me/device-info", Auth::kSelf, "", Bind(auth, DeviceInfo)});
  router.Add({"POST", "/api/me/2fa/setup", Auth::kSelf, "", Bind(auth, SecondFactorSetup)});
  router.Add({"POST", "/api/me/2fa/enable", Auth::kSelf, "", Bind(auth, SecondFactorEnable)});
  // The only entry with a trailing false, and the only handler here that opens its own write
  // transactions, since its attempt count has to be kept even when the request is refused.
  router.Add({"POST", "/api/me/2fa/disable", Auth::kSelf, "", Bind(auth, SecondFactorDisable), false});
}

}  // namespace halovarde::auth
