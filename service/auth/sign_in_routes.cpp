// Sign-in, second factor, refresh and sign-out. These routes manage their own transactions:
// a refused attempt must still be counted, a re-used refresh token must still revoke its
// session, and password hashing must not hold the write lock.
#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "auth/http_support.h"
#include "auth/jwt.h"
#include "auth/module.h"
#include "auth/routes.h"
#include "auth/store.h"
#include "auth/totp.h"
#include "core/clock.h"
#include "core/context.h"
#include "core/crypto/password.h"
#include "core/crypto/sealed.h"
#include "core/http/api_error.h"
#include "core/http/dispatcher.h"
#include "core/ids.h"
#include "core/secrets.h"
#include "org/users.h"

namespace halovarde::auth {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

std::string AddressBucket(const AuthModule& auth, const Request& req) { return "login:ip:" + auth.ClientAddress(req); }
// The address is hashed, so the counter's key does not show it. Login passes the normalised
// address, so spellings that normalise alike share one counter.
std::string AccountBucket(const std::string& email) { return "login:account:" + Sha256Hex(email); }
std::string SecondFactorBucket(const std::string& user_id) { return "2fa:user:" + user_id; }

// One answer for an unknown address, a wrong password and a member who may not sign in, so the
// reply does not tell them apart.
ApiError InvalidCredentials() {
  return {401, "INVALID_CREDENTIALS", "Adresse e-mail ou mot de passe incorrect."};
}
// Covers a token that is unknown, used, expired or tried too often, and a member who can no longer
// answer it.
ApiError InvalidChallenge() {
  return {401, "TEMP_TOKEN_INVALID", "La vérification a expiré. Reconnectez-vous."};
}
ApiError InvalidCode() { return {401, "INVALID_2FA_CODE", "Code de vérification invalide."}; }

// Counts the attempt in each bucket, committed at once; the longest block, or 0.
std::int64_t CountAttempts(db::Connection& conn, std::initializer_list<std::pair<std::string, ThrottlePolicy>> buckets) {
  // Its own short transaction, so a refusal later in the request cannot undo the count. Each
  // bucket is counted even when an earlier one already blocks.
  WriteTransaction tx(conn);
  std::int64_t wait = 0;
  for (const auto& [bucket, policy] : buckets) wait = std::max(wait, CountAttempt(conn, bucket, policy));
  tx.Commit();
  return wait;
}

Response TooManySignIns(std::int64_t wait) {
  return TooManyAttempts(wait, "TOO_MANY_ATTEMPTS", "Trop de tentatives de connexion. Réessayez dans quelques minutes.");
}

// Gathers the missing names before throwing, so the client learns of them in one answer.
void RequireFields(const json::object& body, std::initializer_list<const char*> names) {
  http::FieldErrors errors;
  for (const char* n : names)
    if (TextField(body, n).empty()) errors.Add(n, http::field_message::Required());
  errors.ThrowIfAny();
}

// The `tempToken` answer: the password was right, the authenticator code is still owed.
Response SecondFactorChallenge(AuthModule& auth, db::Connection& conn, const org::UserRecord& user) {
  // The client gets the token and the table only its hash. The row is written in the transaction
  // Login holds open, and takes effect with its commit.
  std::string token = RandomToken(32);
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  InsertLoginChallenge(conn,
                       {.token_hash = Sha256Hex(token),
                        .user_id = user.id,
                        .expires_at = FormatIso(
                            now + std::chrono::duration_cast<std::chrono::milliseconds>(auth.options().challenge_ttl))},
                       FormatIso(now));
  auto res = Response::Json(json::object{{"requires2fa", true}, {"tempToken", token}});
  // The token stands for a password already proven, so no cache may keep it.
  res.SetHeader("Cache-Control", "no-store");
  return res;
}

// Works in three stages: the attempt is counted and committed, the password is checked with no
// transaction open, then a second transaction records the success. Joining them would either lose
// the count on a refusal or hold the write lock during the hashing.
Response Login(AuthModule& auth, Request& req, Context& ctx) {
  const auto& body = req.Json();
  RequireFields(body, {"email", "password"});
  std::string email = org::NormalizeEmail(TextField(body, "email"));
  std::string password = TextField(body, "password");
  const auto& opts = auth.options();
  auto& conn = ctx.db();
  std::string account = AccountBucket(email), address = AddressBucket(auth, req);
  // Buckets are keyed by the address typed, known or not: the answer never tells which. The
  // attempt is counted before the password is checked, so concurrent guesses cannot outrun it.
  if (auto wait = CountAttempts(conn, {{account, opts.account_throttle}, {address, opts.address_throttle}}))
    return TooManySignIns(wait);

  auto user = org::FindUserByEmail(conn, email);
  bool password_ok = false;
  // An unknown address or an account without a password still costs a check, so the response time
  // does not reveal which addresses exist.
  if (user && !user->password_hash.empty()) password_ok = crypto::VerifyPassword(password, user->password_hash);
  else crypto::SpendPasswordCheckTime(password);
  // Whether the member may sign in is looked at only after the password work, so a disabled
  // account answers like a wrong password.
  if (!password_ok || !user->MaySignIn()) throw InvalidCredentials();

  WriteTransaction tx(conn);
  // The account's counter is cleared, but not the address's: accounts tried from one address share
  // that bucket, and a reset would let one valid sign-in wipe out the failures against others.
  ResetBucket(conn, account);
  ForgiveAttempt(conn, address);
  // Suspension is told only to someone who gave the right password, and comes before the second
  // factor, so no challenge is created for a suspended organisation.
  Response res = user->organization_suspended ? OrganizationSuspended()
                 : user->totp_enabled         ? SecondFactorChallenge(auth, conn, *user)
                                              : auth.CompleteSignIn(conn, req, *user);
  tx.Commit();
  return res;
}

// The challenge of the token while it may still be answered.
std::optional<LoginChallenge> FindChallenge(db::Connection& conn, const std::string& temp_token, int max_attempts) {
  if (temp_token.empty() || temp_token.size() > 200) return std::nullopt;
  auto challenge = FindLoginChallenge(conn, Sha256Hex(temp_token));
  // A challenge expiring exactly now is refused. With a limit of 5, the fifth wrong code is the
  // last one checked.
  if (!challenge || challenge->used || challenge->expires_at <= NowIso() || challenge->attempts >= max_attempts)
    return std::nullopt;
  return challenge;
}

// Lets a code be typed in groups: "123 456" and "123-456" both become "123456".
std::string Digits(std::string code) {
  std::erase_if(code, [](char c) { return c == ' ' || c == '-'; });
  return code;
}

// The challenge stands in for the password, which is not asked again. The code is checked before
// the write transaction opens, so the two claims inside it decide between concurrent requests.
Response VerifySecondFactor(AuthModule& auth, Request& req, Context& ctx) {
  const auto& body = req.Json();
  RequireFields(body, {"tempToken", "code"});
  const auto& opts = auth.options();
  auto& conn = ctx.db();
  auto challenge = FindChallenge(conn, TextField(body, "tempToken"), opts.challenge_attempts);
  if (!challenge) throw InvalidChallenge();
  auto user = org::FindUserById(conn, challenge->user_id);
  // The member is read afresh, since the account may have been disabled or its second factor
  // turned off after the password step.
  if (!user || !user->MaySignIn() || !user->totp_enabled) throw InvalidChallenge();
  std::string factor = SecondFactorBucket(user->id), address = AddressBucket(auth, req);
  // Counted per member besides the challenge's own limit; otherwise each new sign-in would bring a
  // new challenge and a new set of guesses.
  if (auto wait = CountAttempts(conn, {{factor, opts.second_factor_throttle}, {address, opts.address_throttle}}))
    return TooManySignIns(wait);

  auto secret = crypto::Unseal(auth.services().secrets.encryption_key, user->totp_secret);
  std::optional<std::int64_t> step;
  // A secret that cannot be unsealed leaves the step empty and is answered as a wrong code. The
  // last step used goes in so that the match can take it into account.
  if (secret) step = MatchTotp(*secret, Digits(TextField(body, "code")), UnixSeconds(), user->totp_last_step);
  WriteTransaction tx(conn);
  if (!step) {
    // Committed before the throw, or the wrong code would not be counted.
    CountChallengeAttempt(conn, challenge->token_hash);
    tx.Commit();
    throw InvalidCode();
  }
  // If this claim or the next fails, the exception leaves before the commit, so a request that
  // loses on the code does not use up the challenge either.
  if (!UseLoginChallenge(conn, challenge->token_hash)) throw InvalidChallenge();
  // A code serves once: a concurrent request with the same code loses here.
  if (!org::ClaimTotpStep(conn, user->id, *step)) throw InvalidCode();
  ResetBucket(conn, factor);
  ForgiveAttempt(conn, address);
  Response res = user->organization_suspended ? OrganizationSuspended() : auth.CompleteSignIn(conn, req, *user);
  tx.Commit();
  return res;
}

// The cookie is sent with an empty token, so the browser stops presenting the one that ended.
Response SessionEnded(AuthModule& auth, const Request& req) {
  auto res = http::ErrorResponse(ApiError(401, "SESSION_EXPIRED", "Votre session a pris fin. Reconnectez-vous."));
  res.SetHeader("Set-Cookie", auth.RefreshCookie(req, ""));
  return res;
}

// A rotation, or, for a token just rotated whose answer was lost, the same successor again.
// Nothing for a reuse.
std::optional<IssuedRefresh> NextRefresh(AuthModule& auth, db::Connection& conn, const std::string& token,
                                         RefreshLookup& found, const DeviceContext& device) {
  // `found` is updated in place. When RotateRefreshToken loses to another request, the second
  // lookup sees the token as rotated and RepeatRotation can give the winner's successor; with the
  // first result it would refuse, the state still being kActive.
  const auto& policy = auth.options().sessions;
  const auto& key = auth.services().secrets.encryption_key;
  if (found.state == RefreshLookup::State::kActive) {
    if (auto next = RotateRefreshToken(conn, found, device, policy, key)) return next;
    // A concurrent request rotated it first: its successor is this answer too.
    found = LookUpRefreshToken(conn, token);
  }
  return RepeatRotation(conn, found, policy, key);
}

// Lookup, member checks and rotation share one write transaction, so the token's state cannot
// change between being read and being replaced.
Response Refresh(AuthModule& auth, Request& req, Context& ctx) {
  auto& conn = ctx.db();
  WriteTransaction tx(conn);
  std::string token = RefreshTokenOf(req);
  auto found = LookUpRefreshToken(conn, token);
  using State = RefreshLookup::State;
  // Commits before publishing, so whoever reacts to the event already finds the session revoked.
  auto revoke = [&](const char* reason) {
    RevokeSession(conn, found.session_id, reason);
    tx.Commit();
    ctx.Publish(live::SessionsChanged(found.organization_id, found.user_id));
    return SessionEnded(auth, req);
  };
  // Nothing to revoke: the token is unknown, or its session is expired or already closed.
  if (found.state != State::kActive && found.state != State::kRotated) return SessionEnded(auth, req);
  auto user = org::FindUserById(conn, found.user_id);
  // A member who moved to another organisation loses the session too, as it was opened for the
  // former one.
  if (!user || !user->MaySignIn() || user->organization_id != found.organization_id) return revoke("user_disabled");
  // Suspension clears the cookie but neither revokes the session nor rotates the token.
  if (user->organization_suspended) {
    auto res = OrganizationSuspended();
    res.SetHeader("Set-Cookie", auth.RefreshCookie(req, ""));
    return res;
  }
  auto next = NextRefresh(auth, conn, token, found, auth.Device(req));
  if (!next) {
    // Logs the session and the member, not the token.
    spdlog::warn("a rotated refresh token was presented again: session {} of user {} revoked", found.session_id,
                 found.user_id);
    return revoke("refresh_reuse");
  }
  tx.Commit();
  // The access token names the same session as before, since rotation changes the token and not
  // the session.
  auto res = Response::Json(json::object{{"accessToken", auth.SignAccessToken(user->id, user->organization_id, next->session_id)},
                                         {"refreshToken", next->refresh_token},
                                         {"tokenType", "Bearer"},
                                         {"expiresIn", auth.options().access_ttl.count()}});
  res.SetHeader("Set-Cookie", auth.RefreshCookie(req, next->refresh_token));
  res.SetHeader("Cache-Control", "no-store");
  return res;
}

// Ends the session named by the refresh token and/or the access token (even an expired one).
Response Logout(AuthModule& auth, Request& req, Context& ctx) {
  auto& conn = ctx.db();
  WriteTransaction tx(conn);
  auto found = LookUpRefreshToken(conn, RefreshTokenOf(req));
  if (found.state != RefreshLookup::State::kUnknown) RevokeSession(conn, found.session_id, "logout");
  // The two tokens may name different sessions, and both are then closed. When they name the same
  // one, the second revocation matches no row.
  auto claims = auth.ReadAccessToken(req.BearerToken(), true);
  if (claims) RevokeSession(conn, claims->session_id, "logout");
  tx.Commit();
  if (found.state != RefreshLookup::State::kUnknown)
    ctx.Publish(live::SessionsChanged(found.organization_id, found.user_id));
  if (claims) ctx.Publish(live::SessionsChanged(claims->organization_id, claims->user_id));
  // The answer is the same when neither token was recognised, so signing out twice does no harm.
  auto res = Response::NoContent();
  res.SetHeader("Set-Cookie", auth.RefreshCookie(req, ""));
  return res;
}

}  // namespace

// All four are public because their callers may hold no valid access token: none before sign-in,
// an expired one at refresh or sign-out. The handlers rely on the password, the challenge or the
// refresh token instead.
void RegisterSignInRoutes(http::Router& router, AuthModule& auth) {
  using http::Auth;
  router.Add({"POST", "/api/auth/login", Auth::kPublic, "", Bind(auth, Login), false});
  router.Add({"POST", "/api/auth/2fa/verify", Auth::kPublic, "", Bind(auth, VerifySecondFactor), false});
  router.Add({"POST", "/api/auth/refresh", Auth::kPublic, "", Bind(auth, Refresh), false});
  router.Add({"POST", "/api/auth/logout", Auth::kPublic, "", Bind(auth, Logout), false});
}

}  // namespace halovarde::auth
