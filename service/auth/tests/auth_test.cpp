// Sign-in over real HTTP with the service's own token check: answers, refusals that never tell
// whether an address exists, attempt limits, the second factor, refresh rotation with re-use
// detection, and sessions ended by sign-out, a password change, a disabled account or a
// suspended organisation.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <future>

#include "auth/jwt.h"
#include "core/ids.h"
#include "core/secrets.h"
#include "org/organizations.h"
#include "support/auth_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Throws when the body has no error.code, so calling it on a success answer fails the test with an
// exception instead of comparing an empty code.
std::string Code(const HttpResult& r) {
  auto body = r.Json();
  // The text is copied because as_string() refers into body, which ends with this function.
  return std::string(body.at("error").at("code").as_string());
}

TEST(SignIn, AnswersTokensAndMeDescribesTheUser) {
  AuthService a;
  Member m = a.AddMember("capitaine");
  auto res = a.Login(m.email, m.password);
  // Addresses are matched whatever their case and surrounding spaces.
  std::string shouted = m.email;
  // std::toupper is undefined for negative values, which a plain char may hold for non-ASCII
  // bytes, hence the cast to unsigned char first.
  for (auto& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // This opens a second session for the same user. The first answer's access token is still used
  // below, so one sign-in must not end another.
  auto upper = a.Login("  " + shouted + " ", m.password);
  ASSERT_EQ(res.status, 200) << res.body;
  ASSERT_EQ(upper.status, 200) << upper.body;
  // auto takes a copy of the object, so body stays valid after the value that Json() returned is
  // gone.
  auto body = res.Json().as_object();
  EXPECT_EQ(body.at("tokenType"), "Bearer");
  EXPECT_EQ(body.at("expiresIn"), 900);
  auto user = body.at("user");
  EXPECT_EQ(user.at("email"), m.email.c_str());
  EXPECT_EQ(user.at("firstName"), "Prénom");
  EXPECT_EQ(user.at("lastName"), "capitaine");
  EXPECT_EQ(user.at("role"), "capitaine");
  EXPECT_EQ(user.at("organizationId"), a.org().c_str());
  EXPECT_EQ(user.at("twoFactorEnabled"), false);

  // The access token is a JWT whose payload the client reads for `exp`.
  std::string access(body.at("accessToken").as_string());
  // The third argument is the time to judge expiry by, in epoch seconds. With 0 no current token
  // counts as expired, so exp is compared on its own below.
  auto check = auth::VerifyJwt(access, a.svc().app().services().secrets.token_signing_key, 0);
  ASSERT_TRUE(check.ok());
  EXPECT_EQ(check.claims.at("sub"), m.id.c_str());
  EXPECT_EQ(check.claims.at("org"), a.org().c_str());
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // now is read after the sign-in, so exp falls slightly short of now + 900: a token signed 2
  // seconds earlier gives now + 898. The margin of 5 seconds absorbs that delay.
  EXPECT_NEAR(static_cast<double>(check.claims.at("exp").as_int64()), static_cast<double>(now + 900), 5);

  std::string cookie = res.Header("set-cookie");
  // rfind with position 0 can match at the start only, which makes it a "starts with" test. The
  // closing ";" ensures that the whole cookie value equals the refresh token of the body and is
  // not just a longer text beginning with it.
  EXPECT_EQ(cookie.rfind("halovarde_refresh=" + std::string(body.at("refreshToken").as_string()) + ";", 0), 0u) << cookie;
  for (const char* attribute : {"HttpOnly", "SameSite=Strict", "Path=/api/auth"})
    EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute;
  EXPECT_EQ(cookie.find("Secure"), std::string::npos);  // plain http here
  // Token answers are never stored by a cache.
  EXPECT_EQ(res.Header("cache-control"), "no-store");

  auto me = a.Me(access);
  ASSERT_EQ(me.status, 200) << me.body;
  auto mej = me.Json();
  // Compares the whole user object, so a field added to the sign-in answer must be added to /me as
  // well. Boost.JSON ignores the order of keys here.
  EXPECT_EQ(mej.at("user"), user);
  EXPECT_EQ(mej.at("organization").at("id"), a.org().c_str());
  EXPECT_EQ(mej.at("organization").at("type"), "shipowner");
  EXPECT_EQ(mej.at("organization").at("default_locale"), "fr");
  EXPECT_EQ(mej.at("roles").at(0).at("slug"), "capitaine");
  EXPECT_EQ(mej.at("roles").at(0).at("is_system"), true);
  // Collected into a set so that the order in which the service lists permissions does not matter.
  std::set<std::string> permissions;
  for (const auto& p : mej.at("permissions").as_array()) permissions.insert(std::string(p.as_string()));
  EXPECT_TRUE(permissions.count("voyage:start"));
  EXPECT_TRUE(permissions.count("voyage_event:create"));
  // The two absent permissions matter as much as the two present: a role granted everything would
  // pass the checks above and fail here.
  EXPECT_FALSE(permissions.count("user:create"));
  EXPECT_FALSE(permissions.count("invoice:view"));
}

TEST(SignIn, RefusalsDoNotTellWhetherTheAddressExists) {
  AuthService a;
  Member m = a.AddMember("matelot");
  Member disabled = a.AddMember("matelot");
  Member crew = a.AddMember("matelot");
  // Both accounts keep their valid password; just the column that forbids signing in changes.
  // Their refusals below therefore cannot come from a password mismatch.
  a.WithDb([&](db::Connection& c) {
    c.Query("UPDATE users SET status = 'disabled' WHERE id = ?", {disabled.id});
    c.Query("UPDATE users SET can_login = FALSE WHERE id = ?", {crew.id});
  });
  // Four different causes in order: wrong password, unknown address, disabled account, account
  // that may not sign in. The last three send a password that is right for some member.
  std::vector<HttpResult> refusals = {a.Login(m.email, "mauvais mot de passe"), a.Login("personne@armement.test", m.password),
                                      a.Login(disabled.email, disabled.password), a.Login(crew.email, crew.password)};
  for (const auto& r : refusals) {
    EXPECT_EQ(r.status, 401);
    // The bodies are compared byte for byte, so anything that varies per request or per cause,
    // such as an identifier or a distinct message, would break this.
    EXPECT_EQ(r.body, refusals[0].body);
  }
  EXPECT_EQ(Code(refusals[0]), "INVALID_CREDENTIALS");
  // A missing field is a validation error, reported per field with 422, and not a failed sign-in
  // with 401.
  auto missing = a.client().PostJson("/api/auth/login", {{"email", m.email}});
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(missing.Json().at("error").at("details").at("password").at(0), "Ce champ est obligatoire.");
}

TEST(SignIn, AttemptsAreLimitedPerAccountAndPerAddress) {
  // The address limit is set above the account limit of 5, so that the first block seen below is
  // the account's: 5 failures stay under 8. The second series of failures then takes the address
  // past 8.
  AuthService a([](auth::AuthOptions& o) { o.address_throttle.max_failures = 8; });
  Member m = a.AddMember("capitaine");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Login(m.email, "mauvais mot de passe").status, 401);
  // Blocked now, even with the right password; an unknown address is blocked the same way.
  auto blocked = a.Login(m.email, m.password);
  EXPECT_EQ(blocked.status, 429);
  EXPECT_EQ(Code(blocked), "TOO_MANY_ATTEMPTS");
  int retry_after = std::stoi(blocked.Header("retry-after"));
  // The wait is expected to be about 900 seconds. The lower bound leaves room for a slow run, and
  // the upper one for rounding up by a second.
  EXPECT_GT(retry_after, 800);
  EXPECT_LE(retry_after, 901);
  // The statuses are not checked in this loop: with 5 failures already counted for the address,
  // its total reaches 8 on the third attempt, so the answer may turn from 401 to 429 before the
  // loop ends.
  for (int i = 0; i < 5; ++i) a.Login("inconnu@armement.test", "mauvais mot de passe");
  auto unknown = a.Login("inconnu@armement.test", "mauvais mot de passe");
  EXPECT_EQ(unknown.status, 429);
  // Equal bodies also mean that the remaining wait, which differs from one block to the next,
  // belongs in the Retry-After header and not in the text.
  EXPECT_EQ(unknown.body, blocked.body);

  // Ten failures came from this address (limit 8): every account is now refused from here.
  Member other = a.AddMember("capitaine");
  // This member has no failure of its own and sends the right password, so the 429 can come from
  // the address limit alone.
  EXPECT_EQ(a.Login(other.email, other.password).status, 429);
  // The block lifts when its time is over.
  a.WithDb([](db::Connection& c) { c.Query("UPDATE auth_throttle SET blocked_until = '2000-01-01T00:00:00.000Z'"); });
  EXPECT_EQ(a.Login(other.email, other.password).status, 200);
  // The update has no WHERE clause, so it lifted the account's own block along with that of the
  // address.
  EXPECT_EQ(a.Login(m.email, m.password).status, 200);
}

TEST(SignIn, BehindATrustedProxyEachForwardedAddressHasItsOwnLimit) {
  AuthService a([](auth::AuthOptions& o) {
    o.address_throttle.max_failures = 3;
    o.trusted_proxies = {"127.0.0.1"};
  });
  auto from = [&](const std::string& client, const std::string& email) {
    return a.client().PostJson("/api/auth/login", {{"email", email}, {"password", "mauvais mot de passe"}},
                               {{"X-Forwarded-For", client}});
  };
  // A different account is tried each time, so no account comes near its own limit and just the
  // address count grows: 3 failures reach the limit of 3, and the next attempt is refused.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(from("198.51.100.7", "a" + std::to_string(i) + "@armement.test").status, 401);
  EXPECT_EQ(from("198.51.100.7", "b@armement.test").status, 429);
  // The same account that was just refused gets 401 from another forwarded address. The block thus
  // follows the forwarded client, neither the account nor the proxy's address that both share.
  EXPECT_EQ(from("198.51.100.8", "b@armement.test").status, 401);
}

// The cookie is Secure when the request came over https; only a trusted proxy is believed.
TEST(SignIn, TheRefreshCookieIsSecureOnlyWhenATrustedProxySaysHttps) {
  // An empty forwarded_proto means that the header is not sent at all. secure is the expected
  // presence of the attribute in the cookie.
  struct Case {
    bool proxy_trusted;
    std::string forwarded_proto;
    bool secure;
  };
  // The first row sends https without a trusted proxy, and the header must be ignored. In "http,
  // https" the last entry says https and the cookie must be Secure, although the first entry says
  // http.
  const std::vector<Case> cases = {
      {false, "https", false}, {true, "https", true}, {true, "http", false}, {true, "http, https", true}, {true, "", false},
  };
  for (const auto& k : cases) {
    // Options are given when the service is built, so each case needs a service of its own.
    AuthService a([&](auth::AuthOptions& o) {
      if (k.proxy_trusted) o.trusted_proxies = {"127.0.0.1"};
    });
    Member m = a.AddMember("capitaine");
    Headers h;
    if (!k.forwarded_proto.empty()) h.emplace_back("X-Forwarded-Proto", k.forwarded_proto);
    auto res = a.client().PostJson("/api/auth/login", {{"email", m.email}, {"password", m.password}}, h);
    ASSERT_EQ(res.status, 200) << res.body;
    // A rotation sets a new cookie that replaces the one from sign-in, so it has to follow the
    // same rule. The forwarded header is sent again, because the service judges each request by
    // its own headers.
    auto refreshed = a.client().PostJson("/api/auth/refresh", json::object{},
                                         [&] {
                                           // Works on a copy of h, to which the refresh token from
                                           // the sign-in answer is added.
                                           Headers r = h;
                                           r.emplace_back("X-Refresh-Token", std::string(res.Json().at("refreshToken").as_string()));
                                           return r;
                                         }());
    for (const auto& answer : {res, refreshed})
      EXPECT_EQ(answer.Header("set-cookie").find("; Secure") != std::string::npos, k.secure)
          << k.proxy_trusted << " " << k.forwarded_proto << ": " << answer.Header("set-cookie");
  }
}

// Each attempt is counted before its password is checked: concurrent guesses cannot all slip
// under the limit.
TEST(SignIn, ConcurrentWrongPasswordsAreCheckedAtMostAsOftenAsTheLimit) {
  AuthService a;
  Member m = a.AddMember("capitaine");
  // Declared after a and m, so it is destroyed before them. A future from std::async waits in its
  // destructor, hence no thread can still use the references its lambda captured.
  std::vector<std::future<HttpResult>> attempts;
  // std::launch::async forces real threads. The default policy may put a call off until get(),
  // which would run the attempts one after another and test no race.
  for (int i = 0; i < 12; ++i)
    attempts.push_back(std::async(std::launch::async, [&] { return a.Login(m.email, "mauvais mot de passe"); }));
  int checked = 0, refused = 0;
  for (auto& f : attempts) {
    auto r = f.get();
    if (r.status == 401) ++checked;
    else if (r.status == 429) ++refused;
    else ADD_FAILURE() << r.status << " " << r.body;
  }
  EXPECT_LE(checked, 5);
  // With the failure branch above, this makes sure that each of the 12 attempts got one of the two
  // expected answers.
  EXPECT_EQ(checked + refused, 12);
  // The right password is refused too, so the concurrent failures really added up to a block on
  // the account.
  EXPECT_EQ(a.Login(m.email, m.password).status, 429);
}

// Enrols a second factor for the member and returns its base32 secret.
std::string EnrolSecondFactor(AuthService& a, const Tokens& t) {
  // Setup only hands out a secret; the factor takes effect once enable has received a valid code
  // for it. The checks here use EXPECT because ASSERT macros cannot be used in a function that
  // returns a value.
  auto setup = a.client().PostJson("/api/me/2fa/setup", json::object{}, a.Bearer(t.access));
  EXPECT_EQ(setup.status, 200) << setup.body;
  std::string secret(setup.Json().at("secret").as_string());
  EXPECT_EQ(setup.Header("cache-control"), "no-store");
  EXPECT_NE(std::string(setup.Json().at("otpauthUrl").as_string()).find("secret=" + secret), std::string::npos);
  // A wrong code must leave the pending setup intact, since the same secret is confirmed just
  // below.
  auto wrong = a.client().PostJson("/api/me/2fa/enable", {{"code", "000000"}}, a.Bearer(t.access));
  EXPECT_EQ(wrong.status, 422);
  // Uses the code of the previous time step, which the service still accepts. A code works once,
  // so this leaves those of the current step and the next one unused for the caller. Enrolling
  // with the current code would make the callers' first verification fail.
  auto enable = a.client().PostJson("/api/me/2fa/enable", {{"code", AuthenticatorCode(secret, -1)}}, a.Bearer(t.access));
  EXPECT_EQ(enable.status, 200) << enable.body;
  return secret;
}

TEST(SecondFactor, SignInAsksForTheCodeAndAcceptsEachCodeOnce) {
  // Codes depend on the clock. Starting at the beginning of a step keeps the offsets -1, 0 and 1
  // used in this test pointing at the same codes until its end.
  WaitForFreshTotpStep();
  AuthService a;
  Member m = a.AddMember("capitaine");
  // SignIn gets its tokens directly here because the factor is not enabled yet.
  std::string secret = EnrolSecondFactor(a, a.SignIn(m));
  // The secret is stored sealed, never as the base32 text the app was given.
  a.WithDb([&](db::Connection& c) {
    auto stored = c.Query("SELECT totp_secret FROM users WHERE id = ?", {m.id}).rows[0][0].AsString();
    EXPECT_EQ(stored.rfind("v1.", 0), 0u);
    EXPECT_EQ(stored.find(secret), std::string::npos);
  });

  auto login = a.Login(m.email, m.password);
  ASSERT_EQ(login.status, 200);
  auto challenge = login.Json().as_object();
  EXPECT_EQ(challenge.at("requires2fa"), true);
  EXPECT_EQ(login.Header("cache-control"), "no-store");
  EXPECT_FALSE(challenge.contains("accessToken"));
  std::string temp(challenge.at("tempToken").as_string());
  auto verify = [&](const std::string& token, const std::string& code) {
    return a.client().PostJson("/api/auth/2fa/verify", {{"tempToken", token}, {"code", code}});
  };
  // A wrong code costs an attempt but does not use up the challenge: the same temp token succeeds
  // a few lines below.
  auto wrong = verify(temp, "123456");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(Code(wrong), "INVALID_2FA_CODE");
  // The code is right and the token is not. The refusal must not spend the code, because the next
  // call needs it.
  EXPECT_EQ(Code(verify("not-a-token", AuthenticatorCode(secret))), "TEMP_TOKEN_INVALID");
  auto ok = verify(temp, AuthenticatorCode(secret));
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.Json().at("user").at("twoFactorEnabled"), true);
  EXPECT_EQ(a.Me(std::string(ok.Json().at("accessToken").as_string())).status, 200);
  // The temporary token served once.
  EXPECT_EQ(Code(verify(temp, AuthenticatorCode(secret, 1))), "TEMP_TOKEN_INVALID");

  // A code already used does not open a second session; the next one does.
  std::string temp2(a.Login(m.email, m.password).Json().at("tempToken").as_string());
  // This is the code of the current step, which opened the session above. The challenge is new, so
  // the refusal comes from the code, and temp2 stays usable for the next one.
  EXPECT_EQ(Code(verify(temp2, AuthenticatorCode(secret))), "INVALID_2FA_CODE");
  EXPECT_EQ(verify(temp2, AuthenticatorCode(secret, 1)).status, 200);

  // An expired challenge is refused.
  std::string temp3(a.Login(m.email, m.password).Json().at("tempToken").as_string());
  a.WithDb([](db::Connection& c) { c.Query("UPDATE login_challenges SET expires_at = '2000-01-01T00:00:00.000Z'"); });
  // The code of the next step was spent just above, yet the answer names the token: the challenge
  // is checked before the code. The other order would give INVALID_2FA_CODE.
  EXPECT_EQ(Code(verify(temp3, AuthenticatorCode(secret, 1))), "TEMP_TOKEN_INVALID");
}

TEST(SecondFactor, GuessesBurnTheChallengeAndThenBlockTheAccount) {
  // The code of the current step is sent three times below and must stay the same valid code
  // throughout.
  WaitForFreshTotpStep();
  AuthService a;
  Member m = a.AddMember("capitaine");
  std::string secret = EnrolSecondFactor(a, a.SignIn(m));
  std::string temp(a.Login(m.email, m.password).Json().at("tempToken").as_string());
  // Sends 000000 to 000004, five wrong codes on a single challenge.
  for (int i = 0; i < 5; ++i)
    a.client().PostJson("/api/auth/2fa/verify", {{"tempToken", temp}, {"code", "00000" + std::to_string(i)}});
  // The code is right but the challenge is burnt. The code is not spent by this refusal and serves
  // again further down.
  auto burnt = a.client().PostJson("/api/auth/2fa/verify", {{"tempToken", temp}, {"code", AuthenticatorCode(secret)}});
  EXPECT_EQ(Code(burnt), "TEMP_TOKEN_INVALID");
  // A new password sign-in does not buy more guesses: the account's second factor is blocked.
  std::string temp2(a.Login(m.email, m.password).Json().at("tempToken").as_string());
  // The password step still answers with a new challenge; the block is met at the code step,
  // because the failures are counted for the account and not for the challenge.
  auto blocked = a.client().PostJson("/api/auth/2fa/verify", {{"tempToken", temp2}, {"code", AuthenticatorCode(secret)}});
  EXPECT_EQ(blocked.status, 429);
  EXPECT_FALSE(blocked.Header("retry-after").empty());

  // Turning the factor off asks for the password.
  a.WithDb([](db::Connection& c) { c.Query("DELETE FROM auth_throttle"); });
  // With the counters deleted, the same temp2 and the same code now succeed. The blocked attempt
  // had therefore used up neither of them.
  auto t = a.client().PostJson("/api/auth/2fa/verify", {{"tempToken", temp2}, {"code", AuthenticatorCode(secret)}});
  ASSERT_EQ(t.status, 200) << t.body;
  auto bearer = a.Bearer(std::string(t.Json().at("accessToken").as_string()));
  EXPECT_EQ(Code(a.client().PostJson("/api/me/2fa/disable", {{"password", "pas le bon"}}, bearer)), "INVALID_PASSWORD");
  EXPECT_EQ(a.client().PostJson("/api/me/2fa/disable", {{"password", m.password}}, bearer).status, 200);
  // A sign-in that answers with an access token straight away shows that the factor is really off.
  EXPECT_EQ(a.Login(m.email, m.password).Json().as_object().count("accessToken"), 1u);
}

TEST(Refresh, RotatesAndARotatedTokenRevokesTheWholeSession) {
  AuthService a;
  Member m = a.AddMember("capitaine");
  Tokens first = a.SignIn(m);
  auto r1 = a.Refresh(first.refresh);
  ASSERT_EQ(r1.status, 200) << r1.body;
  auto b1 = r1.Json().as_object();
  std::string refresh2(b1.at("refreshToken").as_string());
  std::string access2(b1.at("accessToken").as_string());
  EXPECT_NE(refresh2, first.refresh);
  EXPECT_EQ(a.Me(access2).status, 200);
  EXPECT_EQ(a.Me(first.access).status, 200);  // the earlier access token lives until it expires…

  // The cookie serves as well as the header.
  auto by_cookie = a.client().PostJson("/api/auth/refresh", json::object{}, {{"Cookie", "x=1; halovarde_refresh=" + refresh2}});
  ASSERT_EQ(by_cookie.status, 200) << by_cookie.body;
  // The chain is now first.refresh, refresh2, refresh3, and only the last is still unused.
  std::string refresh3(by_cookie.Json().at("refreshToken").as_string());
  std::string access3(by_cookie.Json().at("accessToken").as_string());

  // …unless a rotated refresh token comes back: someone copied it, and the session ends.
  auto reused = a.Refresh(first.refresh);
  // The default grace does not help here: the successor of first.refresh, refresh2, has already
  // been used, so the old token counts as a copy.
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(Code(reused), "SESSION_EXPIRED");
  // refresh3 was never used, so its refusal shows that the whole session ended and not merely the
  // token that came back.
  EXPECT_EQ(a.Refresh(refresh3).status, 401);
  EXPECT_EQ(a.Me(access3).status, 401);
  // This token worked earlier and has not expired. Its refusal shows that /me checks the session
  // as well as the signature and exp.
  EXPECT_EQ(a.Me(first.access).status, 401);
  // Another session of the same user is untouched.
  Tokens other = a.SignIn(m);
  EXPECT_EQ(a.Refresh(other.refresh).status, 200);
  EXPECT_EQ(a.Refresh("").status, 401);
  EXPECT_EQ(a.Refresh("forged").status, 401);
}

// Without a grace for lost answers, a second use of a token is a re-use, however close.
TEST(Refresh, WithoutAGraceTwoConcurrentUsesOfOneTokenLeaveAtMostOneWinner) {
  AuthService a([](auth::AuthOptions& o) { o.sessions.rotation_grace = std::chrono::seconds(0); });
  Member m = a.AddMember("capitaine");
  Tokens t = a.SignIn(m);
  auto one = std::async(std::launch::async, [&] { return a.Refresh(t.refresh); });
  auto two = std::async(std::launch::async, [&] { return a.Refresh(t.refresh); });
  auto r1 = one.get(), r2 = two.get();
  // The comparisons add up as 0 or 1 each, which counts the winners.
  EXPECT_LE((r1.status == 200) + (r2.status == 200), 1) << r1.body << r2.body;
  // The loser counts as a re-use: whatever the winner got is revoked too.
  for (const auto& r : {r1, r2})
    if (r.status == 200) {
      // Both answers have arrived by now, so the loser's re-use has already been handled when the
      // winner's new token is tried.
      EXPECT_EQ(a.Refresh(std::string(r.Json().at("refreshToken").as_string())).status, 401);
    }
}

// A rotation whose answer was lost: the token just rotated is accepted again for the grace and
// answers the same successor; after the grace, or once the successor was used, it revokes the
// session.
TEST(Refresh, ALostAnswerIsGivenAgainWithinTheGraceAndReuseAfterItRevokes) {
  // Keeps the default options, because this test depends on a grace longer than zero.
  AuthService a;
  Member m = a.AddMember("capitaine");
  Tokens t = a.SignIn(m);
  auto first = a.Refresh(t.refresh);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.Header("cache-control"), "no-store");
  std::string successor(first.Json().at("refreshToken").as_string());
  auto again = a.Refresh(t.refresh);  // the first answer never arrived
  ASSERT_EQ(again.status, 200) << again.body;
  // The successor must be the same one and not a second one: two valid successors would split the
  // session into two chains, and re-use could no longer be told from a retry.
  EXPECT_EQ(again.Json().at("refreshToken"), successor.c_str());
  EXPECT_EQ(again.Json().at("tokenType"), "Bearer");
  EXPECT_EQ(again.Header("cache-control"), "no-store");
  EXPECT_EQ(again.Header("set-cookie").rfind("halovarde_refresh=" + successor + ";", 0), 0u);
  EXPECT_EQ(a.Me(std::string(again.Json().at("accessToken").as_string())).status, 200);
  // The successor is kept sealed, never in the clear.
  a.WithDb([&](db::Connection& c) {
    // The row is found by the SHA-256 of the token, and it is the row of the rotated token that
    // carries its sealed successor.
    auto kept = c.Query("SELECT successor_sealed FROM refresh_tokens WHERE token_hash = ?", {Sha256Hex(t.refresh)}).rows;
    // Inside a lambda, ASSERT leaves just the lambda. That is enough to protect the kept[0]
    // accesses below.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][0].AsString().rfind("v1.", 0), 0u);
    EXPECT_EQ(kept[0][0].AsString().find(successor), std::string::npos);
  });

  // Two uses at once (two windows) get the same successor.
  Tokens t2 = a.SignIn(m);
  auto one = std::async(std::launch::async, [&] { return a.Refresh(t2.refresh); });
  auto two = std::async(std::launch::async, [&] { return a.Refresh(t2.refresh); });
  auto r1 = one.get(), r2 = two.get();
  ASSERT_EQ(r1.status, 200) << r1.body;
  ASSERT_EQ(r2.status, 200) << r2.body;
  EXPECT_EQ(r1.Json().at("refreshToken"), r2.Json().at("refreshToken"));

  // Once the grace is over, the old token is a copy: the session ends.
  a.WithDb([&](db::Connection& c) {
    // Only the rotation time of this one token is moved back. Its successor is still unused, so
    // the refusal that follows is due to the grace alone.
    c.Query("UPDATE refresh_tokens SET rotated_at = '2000-01-01T00:00:00.000Z' WHERE token_hash = ?", {Sha256Hex(t.refresh)});
  });
  auto late = a.Refresh(t.refresh);
  EXPECT_EQ(late.status, 401);
  EXPECT_EQ(Code(late), "SESSION_EXPIRED");
  EXPECT_EQ(a.Refresh(successor).status, 401);

  // Within the grace but after the successor served, the old token is a copy too.
  Tokens t3 = a.SignIn(m);
  std::string s1(a.Refresh(t3.refresh).Json().at("refreshToken").as_string());
  // Using s1 is what closes the grace for t3.refresh, however recent its rotation.
  auto s2 = a.Refresh(s1);
  ASSERT_EQ(s2.status, 200);
  EXPECT_EQ(a.Refresh(t3.refresh).status, 401);
  // The newest tokens of the chain fall too: their holder must sign in again, since the service
  // cannot tell which side had the copy.
  EXPECT_EQ(a.Refresh(std::string(s2.Json().at("refreshToken").as_string())).status, 401);
  EXPECT_EQ(a.Me(std::string(s2.Json().at("accessToken").as_string())).status, 401);
}

TEST(Refresh, ExpiredRefreshTokensAnswer401) {
  AuthService a;
  Member m = a.AddMember("capitaine");
  Tokens t = a.SignIn(m);
  a.WithDb([](db::Connection& c) { c.Query("UPDATE refresh_tokens SET expires_at = '2000-01-01T00:00:00.000Z'"); });
  EXPECT_EQ(a.Refresh(t.refresh).status, 401);
}

TEST(SessionEnd, SignOutEndsTheSession) {
  AuthService a;
  Member m = a.AddMember("capitaine");
  Tokens t = a.SignIn(m);
  Tokens other = a.SignIn(m);
  auto out = a.client().PostJson("/api/auth/logout", json::object{}, {{"Authorization", "Bearer " + t.access},
                                                                      {"X-Refresh-Token", t.refresh}});
  EXPECT_EQ(out.status, 204);
  // Max-Age=0 makes the browser delete the refresh cookie, which script cannot do because it is
  // HttpOnly.
  EXPECT_NE(out.Header("set-cookie").find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(a.Me(t.access).status, 401);
  EXPECT_EQ(a.Refresh(t.refresh).status, 401);
  // Sign-out ends the session whose tokens were sent, not the user's other ones.
  EXPECT_EQ(a.Me(other.access).status, 200);
  // Signing out with nothing, or twice, is harmless.
  EXPECT_EQ(a.client().PostJson("/api/auth/logout", json::object{}).status, 204);
}

TEST(SessionEnd, DisablingTheAccountEndsItsSessionsWith401) {
  AuthService a;
  Member m = a.AddMember("capitaine");
  Tokens t = a.SignIn(m);
  // Only the account's status is changed and no session is touched by this statement, so the
  // service has to look at the account when a token is used.
  a.WithDb([&](db::Connection& c) { c.Query("UPDATE users SET status = 'disabled' WHERE id = ?", {m.id}); });
  EXPECT_EQ(a.Me(t.access).status, 401);
  EXPECT_EQ(a.Refresh(t.refresh).status, 401);
  a.WithDb([&](db::Connection& c) { c.Query("UPDATE users SET status = 'active' WHERE id = ?", {m.id}); });
  // Status is active again, so this refusal needs an end recorded while the account was disabled.
  // Deriving it from the current status would bring the session back.
  EXPECT_EQ(a.Refresh(t.refresh).status, 401);  // that session stays ended
}

TEST(SessionEnd, SuspendingTheOrganisationAnswers403OnRefresh) {
  AuthService a;
  Member m = a.AddMember("org_admin");
  std::string other_org = a.CreateOrganization("Autre armement");
  Member outsider = a.AddMember("org_admin", other_org);
  Tokens t = a.SignIn(m);
  Tokens o = a.SignIn(outsider);
  a.WithDb([&](db::Connection& c) { org::SetSuspended(c, a.org(), true); });
  EXPECT_EQ(a.Me(t.access).status, 401);  // the client then refreshes…
  auto refresh = a.Refresh(t.refresh);
  // Refresh gives the reason where /me gave a plain 401, so a client can tell a suspension from an
  // expired session.
  EXPECT_EQ(refresh.status, 403);  // …and learns the access is revoked
  EXPECT_EQ(Code(refresh), "ORGANIZATION_SUSPENDED");
  EXPECT_EQ(Code(a.Login(m.email, m.password)), "ORGANIZATION_SUSPENDED");
  EXPECT_EQ(a.Login(m.email, "mauvais mot de passe").status, 401);  // nothing told without the password
  EXPECT_EQ(a.Me(o.access).status, 200);
  a.WithDb([&](db::Connection& c) { org::SetSuspended(c, a.org(), false); });
  // The token refused with 403 works once the suspension is lifted. That refusal must therefore
  // neither rotate the token nor revoke the session, unlike the disabled account above.
  EXPECT_EQ(a.Refresh(t.refresh).status, 200);
}

TEST(AccessTokens, ForgedOrAlteredTokensAreRefused) {
  AuthService a;
  Member m = a.AddMember("org_admin");
  Tokens t = a.SignIn(m);
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The session id comes from a genuine token, so the forged tokens below name a live session and
  // are not refused merely for an unknown one.
  auto sid = auth::VerifyJwt(t.access, a.svc().app().services().secrets.token_signing_key, now).claims.at("sid");
  json::object claims{{"sub", m.id}, {"org", a.org()}, {"sid", sid}, {"typ", "access"}, {"exp", now + 600}};
  // The three signed cases each depart from a valid token in one point: the key, an exp one second
  // in the past, or an organisation that is not the member's. The last two are a token of the
  // wrong kind and one that lost the end of its signature.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"other key", auth::SignJwt(claims, std::string(32, 'x'))},
      {"expired", auth::SignJwt({{"sub", m.id}, {"org", a.org()}, {"sid", sid}, {"typ", "access"}, {"exp", now - 1}},
                                a.svc().app().services().secrets.token_signing_key)},
      {"other organisation", auth::SignJwt({{"sub", m.id}, {"org", a.CreateOrganization("X")}, {"sid", sid},
                                            {"typ", "access"}, {"exp", now + 600}},
                                           a.svc().app().services().secrets.token_signing_key)},
      {"refresh token as bearer", t.refresh},
      {"truncated", t.access.substr(0, t.access.size() - 1)},
  };
  for (const auto& [what, token] : cases) EXPECT_EQ(a.Me(token).status, 401) << what;
  // The control case: the same claims signed with the real key are accepted, so the refusals above
  // come from what was altered and not from how the test builds its tokens.
  EXPECT_EQ(a.Me(auth::SignJwt(claims, a.svc().app().services().secrets.token_signing_key)).status, 200);
}

TEST(DeviceInfo, IsKeptOnTheSession) {
  AuthService a;
  Member m = a.AddMember("matelot");
  Tokens t = a.SignIn(m);
  Headers h = a.Bearer(t.access);
  // Platform and version travel as headers and land in columns of their own, while the body is
  // kept as JSON in device_info.
  h.push_back({"x-platform", "windows"});
  h.push_back({"x-app-version", "2.2.90"});
  auto res = a.client().PatchJson("/api/me/device-info",
                                  {{"language", "fr-FR"}, {"screen", "1920x1080@1.5"}, {"battery_level", 0.8},
                                   {"battery_charging", true}, {"network_type", "wifi"}, {"unknown", "dropped"}},
                                  h);
  EXPECT_EQ(res.status, 204) << res.body;
  a.WithDb([&](db::Connection& c) {
    // The member signed in once, so there is one session row. at(0) throws if there is none, which
    // fails the test cleanly.
    auto row = c.Query("SELECT device_info, platform, app_version FROM auth_sessions WHERE user_id = ?", {m.id}).rows.at(0);
    auto info = json::parse(row["device_info"].AsString());
    EXPECT_EQ(info.at("screen"), "1920x1080@1.5");
    EXPECT_EQ(info.at("battery_charging"), true);
    // An unknown key is dropped without an error: the request above still answered 204.
    EXPECT_FALSE(info.as_object().contains("unknown"));
    EXPECT_EQ(row["platform"].AsString(), "windows");
  });
}

}  // namespace
}  // namespace halovarde::testing

namespace halovarde::testing {
namespace {

TEST(SessionRecords, PurgeDropsLongEndedSessionsAndKeepsLiveOnes) {
  // Without a grace, the second use of the rotated token at the end is a re-use and not a retry
  // after a lost answer.
  AuthService a([](auth::AuthOptions& o) { o.sessions.rotation_grace = std::chrono::seconds(0); });
  Member m = a.AddMember("capitaine");
  Tokens live = a.SignIn(m);
  Tokens ended = a.SignIn(m);
  ASSERT_EQ(a.Refresh(live.refresh).status, 200);  // rotated once: the old token stays for re-use detection
  a.WithDb([&](db::Connection& c) {
    c.Query("UPDATE auth_sessions SET revoked_at = '2000-01-01T00:00:00.000Z' WHERE id IN "
            "(SELECT session_id FROM refresh_tokens WHERE token_hash = ?)",
            {Sha256Hex(ended.refresh)});
    EXPECT_GT(auth::PurgeExpiredCredentials(c), 0);
    // These counts have no WHERE clause, so they rely on a database that holds this test's rows
    // alone.
    EXPECT_EQ(c.Query("SELECT count(*) FROM auth_sessions").rows[0][0].AsInt(), 1);
    // Three tokens existed before the purge: two in the live session, the rotated one and its
    // successor, and one in the ended session. The last goes with its session.
    EXPECT_EQ(c.Query("SELECT count(*) FROM refresh_tokens").rows[0][0].AsInt(), 2);
  });
  EXPECT_EQ(a.Refresh(live.refresh).status, 401);  // re-use still detected after the purge
}

}  // namespace
}  // namespace halovarde::testing
