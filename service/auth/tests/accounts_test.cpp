// Account links and access rules over real HTTP: a member invited, activated, signed in with a
// second factor, kept signed in by refresh, and refused wherever a permission is missing;
// password resets; expired and re-used links; the create-org command and the demo members.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <iostream>
#include <sstream>

#include "auth/mailer.h"
#include "core/capabilities.h"
#include "core/mail/outbox.h"
#include "demo/seed.h"
#include "org/cli.h"
#include "support/auth_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// `at` throws when the body has no error object, so an unexpected success fails the test instead
// of passing unnoticed.
std::string Code(const HttpResult& r) { return std::string(r.Json().at("error").at("code").as_string()); }

// Well over the 12-character minimum, so tests using it fail for their own reason and not for the
// password's length.
const std::string kNewPassword = "une phrase de passe solide";

// Returns the answer unchecked, since several tests expect a refusal.
HttpResult Invite(AuthService& a, const Tokens& by, json::object body) {
  return a.client().PostJson("/api/user-invitations", body, a.Bearer(by.access));
}

// A complete body by default, so that a test varying the address or the role changes nothing else.
json::object Invitee(const std::string& email, const std::string& role = "capitaine") {
  return {{"email", email}, {"first_name", "Lucie"}, {"last_name", "Marin"}, {"civility", "Mme"}, {"role", role}};
}

// One continuous story: each step uses the token, secret or session produced by the one before, so
// the order cannot be changed.
TEST(Invitation, NewMemberActivatesSignsInWithSecondFactorAndIsHeldToPermissions) {
  // Two codes are needed below, one of the previous time step and one of the current. Starting
  // early in a step leaves time to use both before the clock moves on.
  WaitForFreshTotpStep();
  AuthService a;
  Tokens admin = a.SignIn(a.AddMember("org_admin"));
  // Typed with capitals on purpose; the answer, the mail and the sign-in all use the lower-case
  // form.
  auto invited = Invite(a, admin, Invitee("Lucie.Marin@armement.test"));
  ASSERT_EQ(invited.status, 201) << invited.body;
  EXPECT_EQ(invited.Json().at("email"), "lucie.marin@armement.test");

  // The mail carries a link to the client's activation page; the token is the only secret.
  auto mails = a.mail().sent();
  // Stops the test here if no mail went out, because the next lines index the first one.
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, "lucie.marin@armement.test");
  EXPECT_EQ(mails[0].subject, "Activez votre compte Halovarde");
  EXPECT_NE(mails[0].text.find("https://app.halovarde.test/activate/"), std::string::npos) << mails[0].text;
  std::string token = a.mail().LastToken("/activate/");
  // A lower bound on the length: the link alone opens the activation, so its token has to be too
  // long to guess.
  ASSERT_GE(token.size(), 40u);
  a.WithDb([&](db::Connection& c) {
    // Searching for the token as mailed finds nothing, so a copy of the table yields no working
    // link.
    EXPECT_TRUE(c.Query("SELECT 1 FROM user_tokens WHERE token_hash = ?", {token}).empty());  // stored hashed
  });
  // Not yet active: no password, no sign-in.
  EXPECT_EQ(a.Login("lucie.marin@armement.test", kNewPassword).status, 401);

  // Asked without a bearer token: the invitee has no account to sign in with yet.
  auto shown = a.client().Get("/api/public/user-invitations/" + token);
  ASSERT_EQ(shown.status, 200) << shown.body;
  auto inv = shown.Json();
  EXPECT_EQ(inv.at("email"), "lucie.marin@armement.test");
  EXPECT_EQ(inv.at("first_name"), "Lucie");
  EXPECT_EQ(inv.at("last_name"), "Marin");
  EXPECT_EQ(inv.at("organization_name"), "Transports Fluviaux Test");

  std::string accept = "/api/public/user-invitations/" + token + "/accept";
  // Eleven characters, one below the minimum. The refusal must leave the link usable, as the next
  // call accepts with the same one.
  auto short_password = a.client().PostJson(accept, {{"password", "onze-carac."}});
  EXPECT_EQ(short_password.status, 422);
  EXPECT_EQ(short_password.Json().at("error").at("details").at("password").at(0),
            "Le mot de passe doit faire au moins 12 caractères.");
  auto accepted = a.client().PostJson(accept, {{"password", kNewPassword}});
  ASSERT_EQ(accepted.status, 200) << accepted.body;
  EXPECT_EQ(accepted.Json().at("email"), "lucie.marin@armement.test");
  // This password is long enough, so only the used link can cause the refusal.
  EXPECT_EQ(Code(a.client().PostJson(accept, {{"password", "une autre phrase de passe"}})), "USER_INVITATION_INVALID");
  EXPECT_EQ(a.client().Get("/api/public/user-invitations/" + token).status, 404);

  // Signs in, adds a second factor, signs in again with it.
  auto first = a.Login("lucie.marin@armement.test", kNewPassword);
  ASSERT_EQ(first.status, 200) << first.body;
  std::string access(first.Json().at("accessToken").as_string());
  auto setup = a.client().PostJson("/api/me/2fa/setup", json::object{}, a.Bearer(access));
  std::string secret(setup.Json().at("secret").as_string());
  // Enabled with the previous step's code. A step serves once, so using the current code here
  // would leave none for the sign-in just below.
  ASSERT_EQ(a.client().PostJson("/api/me/2fa/enable", {{"code", AuthenticatorCode(secret, -1)}}, a.Bearer(access)).status, 200);
  auto login = a.Login("lucie.marin@armement.test", kNewPassword);
  // The password alone now yields a challenge and no session.
  ASSERT_EQ(login.Json().at("requires2fa"), true);
  auto verified = a.client().PostJson("/api/auth/2fa/verify",
                                      {{"tempToken", login.Json().at("tempToken")}, {"code", AuthenticatorCode(secret)}});
  ASSERT_EQ(verified.status, 200) << verified.body;

  // Stays signed in through refresh.
  std::string refresh(verified.Json().at("refreshToken").as_string());
  // Each round presents the token the last one returned, as a rotated token is good only for a
  // brief repeat. The newest access token is kept for the checks below.
  for (int i = 0; i < 3; ++i) {
    auto r = a.Refresh(refresh);
    ASSERT_EQ(r.status, 200) << r.body;
    refresh = std::string(r.Json().at("refreshToken").as_string());
    access = std::string(r.Json().at("accessToken").as_string());
  }
  EXPECT_EQ(a.Me(access).Json().at("user").at("role"), "capitaine");

  // A captain reads partners, but may not create one nor invite anyone.
  EXPECT_EQ(a.client().Get("/api/partners", a.Bearer(access)).status, 200);
  // The body is valid, so the 403 comes from the missing permission and not from the fields.
  auto create = a.client().PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "X"}}, a.Bearer(access));
  EXPECT_EQ(create.status, 403);
  EXPECT_EQ(Code(create), "FORBIDDEN");
  EXPECT_EQ(Invite(a, {access, refresh}, Invitee("autre@armement.test")).status, 403);
}

// Compares what remains in the outbox after one accepted and two fruitless requests; a mail
// written outside the request's transaction would show up as an extra row.
TEST(Invitation, MailsGoThroughTheOutboxInTheRequestsTransaction) {
  AuthService a;
  auto& app = a.svc().app();
  // Replaces the fixture's mailer, so this test reads the mail_outbox table instead of `a.mail()`.
  app.auth().SetMailer(std::make_shared<auth::OutboxMailer>(app.capabilities().Mail()));
  Tokens admin = a.SignIn(a.AddMember("org_admin"));
  ASSERT_EQ(Invite(a, admin, Invitee("outbox@armement.test")).status, 201);
  // A refused invitation leaves no mail behind.
  EXPECT_EQ(Invite(a, admin, Invitee("outbox@armement.test", "amiral")).status, 422);
  // An unknown address gets the usual 202, but must not queue a mail.
  EXPECT_EQ(a.client().PostJson("/api/public/password-reset-requests", {{"email", "personne@armement.test"}}).status, 202);
  a.WithDb([&](db::Connection& c) {
    auto rows = c.Query("SELECT id, kind, to_address, to_name, organization_id, subject FROM mail_outbox").rows;
    // One row in all: neither the refused invitation nor the unknown address left anything.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["kind"].AsString(), "user_invitation");
    EXPECT_EQ(rows[0]["to_address"].AsString(), "outbox@armement.test");
    EXPECT_EQ(rows[0]["to_name"].AsString(), "Lucie Marin");
    EXPECT_EQ(rows[0]["organization_id"].AsString(), a.org());
    // Read through Find, which gives back the readable text; the column itself could not be
    // searched for the link.
    std::string text = app.capabilities().Mail().Find(c, rows[0]["id"].AsString())->text;  // stored sealed
    auto at = text.find("/activate/");
    ASSERT_NE(at, std::string::npos) << text;
    // "/activate/" has 10 characters, and the token runs to the end of its line. With the link
    // part at 50 and the newline at 103, the length is 103 - 50 - 10 = 43.
    std::string token = text.substr(at + 10, text.find('\n', at) - at - 10);
    // Opening the invitation shows that the queued mail carries the real token, not merely
    // something of the right shape.
    EXPECT_EQ(a.client().Get("/api/public/user-invitations/" + token).status, 200);
  });
}

// Takes one invitation through replacement and expiry, then tries addresses that are no longer
// free.
TEST(Invitation, ExpiredUsedAndReplacedLinksAreRefused) {
  AuthService a;
  Tokens admin = a.SignIn(a.AddMember("org_admin"));
  ASSERT_EQ(Invite(a, admin, Invitee("paul@armement.test")).status, 201);
  std::string old_token = a.mail().LastToken("/activate/");
  // Inviting the same pending member again sends a fresh link; the first one stops working.
  ASSERT_EQ(Invite(a, admin, Invitee("paul@armement.test")).status, 201);
  std::string token = a.mail().LastToken("/activate/");
  EXPECT_NE(token, old_token);
  // A replaced link answers like an unknown one, not like an expired one.
  EXPECT_EQ(Code(a.client().Get("/api/public/user-invitations/" + old_token)), "USER_INVITATION_INVALID");

  // Moves every link's expiry into the past, which avoids waiting for the real delay.
  a.WithDb([](db::Connection& c) { c.Query("UPDATE user_tokens SET expires_at = '2000-01-01T00:00:00.000Z'"); });
  auto expired = a.client().Get("/api/public/user-invitations/" + token);
  // Expired is 410 and unknown is 404, so the client can tell a late invitee from a wrong link.
  EXPECT_EQ(expired.status, 410);
  EXPECT_EQ(Code(expired), "USER_INVITATION_EXPIRED");
  // Accepting must check the expiry itself, since a client may post without ever opening the page.
  EXPECT_EQ(a.client().PostJson("/api/public/user-invitations/" + token + "/accept", {{"password", kNewPassword}}).status, 410);
  EXPECT_EQ(a.client().Get("/api/public/user-invitations/unknown").status, 404);

  // An active member's address cannot be invited again, here or elsewhere.
  Member existing = a.AddMember("matelot");
  // The member already has a password, so this is a conflict and not a renewed invitation.
  auto taken = Invite(a, admin, Invitee(existing.email));
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(Code(taken), "EMAIL_TAKEN");
  // An address is unique across organisations: Paul is still only pending in the first one, yet a
  // second one cannot invite him.
  Tokens elsewhere = a.SignIn(a.AddMember("org_admin", a.CreateOrganization("Autre")));
  EXPECT_EQ(Code(Invite(a, elsewhere, Invitee("paul@armement.test"))), "EMAIL_TAKEN");
}

// Each case pairs an inviter with the role they try to give; the expected status shows where their
// own rights stop.
TEST(Invitation, NobodyGrantsMoreThanTheyHold) {
  AuthService a;
  Tokens owner = a.SignIn(a.AddMember("org_owner"));
  Tokens admin = a.SignIn(a.AddMember("org_admin"));
  Tokens manager = a.SignIn(a.AddMember("manager"));
  std::string foreign_role;
  std::string other = a.CreateOrganization("Autre");
  a.WithDb([&](db::Connection& c) {
    // Both organisations have roles made from the same slugs, so the id is what makes this one
    // foreign.
    foreign_role = c.Query("SELECT id FROM roles WHERE organization_id = ? AND slug = 'matelot'", {other}).rows[0][0].AsString();
  });
  struct Case {
    const char* what;
    const Tokens* by;
    json::object body;
    int status;
  };
  int n = 0;
  // A new address for each invitation; a repeated one could be refused as taken and hide the
  // result being tested.
  auto next = [&](const std::string& role) { return Invitee("invite" + std::to_string(++n) + "@armement.test", role); };
  json::object with_foreign_role = next("matelot");
  // The base role is valid here, so the 422 can only come from the foreign id.
  with_foreign_role["role_ids"] = json::array{foreign_role};
  // The pairs sit on either side of each limit: a manager may invite a captain but not an
  // administrator, and an administrator may invite a peer but not an owner.
  const std::vector<Case> cases = {
      {"manager invites a captain", &manager, next("capitaine"), 201},
      {"manager invites an administrator", &manager, next("org_admin"), 403},
      {"administrator invites an administrator", &admin, next("org_admin"), 201},
      {"administrator invites an owner", &admin, next("org_owner"), 403},
      {"owner invites an owner", &owner, next("org_owner"), 201},
      {"unknown base role", &owner, next("amiral"), 422},
      {"another organisation's role", &owner, with_foreign_role, 422},
  };
  for (const auto& c : cases) EXPECT_EQ(Invite(a, *c.by, c.body).status, c.status) << c.what;
  // Checks the code as well, because a plain lack of the right to invite would also answer 403.
  EXPECT_EQ(Code(Invite(a, manager, next("org_admin"))), "ROLE_NOT_GRANTABLE");
}

// Compares the answers for an unknown and a known address, then follows the mailed link to the new
// password.
TEST(PasswordReset, AnswersAlikeForAnyAddressAndEndsEverySession) {
  AuthService a;
  Member m = a.AddMember("capitaine");
  Tokens t = a.SignIn(m);
  auto request = [&](const std::string& email) {
    return a.client().PostJson("/api/public/password-reset-requests", {{"email", email}});
  };
  auto unknown = request("personne@armement.test");
  // The leading spaces check that the address is trimmed before it is looked up.
  auto known = request("  " + m.email);
  EXPECT_EQ(unknown.status, 202);
  EXPECT_EQ(known.status, unknown.status);
  // The bodies must match as well as the statuses; any difference would reveal who has an account.
  EXPECT_EQ(known.body, unknown.body);
  // Two requests, one mail: only the mailbox shows which address was known.
  ASSERT_EQ(a.mail().sent().size(), 1u);
  EXPECT_EQ(a.mail().sent()[0].to, m.email);
  std::string token = a.mail().LastToken("/reset-password/");
  ASSERT_FALSE(token.empty());

  std::string accept = "/api/public/user-password-resets/" + token + "/accept";
  // Too short, and refused without using up the link, since the next call succeeds with it.
  EXPECT_EQ(a.client().PostJson(accept, {{"password", "court"}}).status, 422);
  auto done = a.client().PostJson(accept, {{"password", kNewPassword}});
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(done.Json().at("email"), m.email.c_str());
  // The password changed: the old session ends (401 on calls and on refresh).
  EXPECT_EQ(a.Me(t.access).status, 401);
  EXPECT_EQ(a.Refresh(t.refresh).status, 401);
  // The former password must stop working, not just gain an alternative.
  EXPECT_EQ(a.Login(m.email, m.password).status, 401);
  EXPECT_EQ(a.Login(m.email, kNewPassword).status, 200);
  // Used once only.
  auto again = a.client().PostJson(accept, {{"password", "encore une autre phrase"}});
  EXPECT_EQ(again.status, 404);
  // Resets have their own error code, distinct from the invitations' USER_INVITATION_INVALID.
  EXPECT_EQ(Code(again), "AUTH_TOKEN_INVALID");
}

TEST(PasswordReset, ExpiredLinksAnswer410AndRequestsAreThrottledSilently) {
  AuthService a;
  Member m = a.AddMember("capitaine");
  // All five requests get 202, so the caller cannot see that the limit was reached; only the
  // number of mails tells.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(a.client().PostJson("/api/public/password-reset-requests", {{"email", m.email}}).status, 202);
  EXPECT_EQ(a.mail().sent().size(), 3u);  // three mails an hour per address, the same answer after
  std::string token = a.mail().LastToken("/reset-password/");
  // Expires the links directly in the table, including the last one mailed, which is used next.
  a.WithDb([](db::Connection& c) { c.Query("UPDATE user_tokens SET expires_at = '2000-01-01T00:00:00.000Z'"); });
  auto expired = a.client().PostJson("/api/public/user-password-resets/" + token + "/accept", {{"password", kNewPassword}});
  EXPECT_EQ(expired.status, 410);
  EXPECT_EQ(Code(expired), "AUTH_TOKEN_EXPIRED");
  // The old password still works, so the refused link changed nothing.
  EXPECT_EQ(a.Login(m.email, m.password).status, 200);
}

// Calls the service directly with each role's token, so no client screen stands between the role
// and the refusal.
TEST(Permissions, EveryRouteChecksItOnTheService) {
  AuthService a;
  Tokens viewer = a.SignIn(a.AddMember("viewer"));
  Tokens deckhand = a.SignIn(a.AddMember("matelot"));
  Tokens accountant = a.SignIn(a.AddMember("accountant"));
  Tokens manager = a.SignIn(a.AddMember("manager"));
  json::object partner{{"partner_type", "shipper"}, {"name", "Coopérative"}};
  struct Case {
    const char* what;
    const Tokens* who;
    std::string method, path;
    int status;
  };
  // Reading and writing are tried apart: the viewer and the accountant may list partners but not
  // create one, and the deckhand may do neither.
  const std::vector<Case> cases = {
      {"viewer lists partners", &viewer, "GET", "/api/partners", 200},
      {"viewer creates a partner", &viewer, "POST", "/api/partners", 403},
      {"deckhand lists partners", &deckhand, "GET", "/api/partners", 403},
      {"accountant lists partners", &accountant, "GET", "/api/partners", 200},
      {"accountant creates a partner", &accountant, "POST", "/api/partners", 403},
      {"manager creates a partner", &manager, "POST", "/api/partners", 201},
      {"viewer invites", &viewer, "POST", "/api/user-invitations", 403},
      {"nobody signed in", nullptr, "GET", "/api/partners", 401},
      {"nobody signed in asks who they are", nullptr, "GET", "/api/me", 401},
  };
  for (const auto& c : cases) {
    // A null member sends no Authorization header, which must give 401 (not signed in) rather than
    // 403 (not allowed).
    Headers h = c.who ? a.Bearer(c.who->access) : Headers{};
    // Each POST gets the body its route expects, so a refusal cannot be mistaken for a validation
    // error.
    auto body = c.method == "POST" ? json::serialize(c.path == "/api/partners" ? partner : Invitee("x@armement.test")) : "";
    h.push_back({"Content-Type", "application/json"});
    EXPECT_EQ(a.client().Send(c.method, c.path, body, h).status, c.status) << c.what;
  }
}

// Runs the command once with a given password and once without, then with arguments it must
// refuse, signing in through the service to prove that the accounts work.
TEST(Commands, CreateOrgMakesAnOwnerWhoCanSignIn) {
  AuthService a;
  auto& database = a.svc().app().database();
  // The command reads the password from the stream it is handed, so the test needs no terminal.
  std::istringstream in("un mot de passe choisi\n");
  std::ostringstream out, err;
  int rc = org::CreateOrgCommand(database,
                                 {"--name", "Armement Durand", "--type", "affreteur", "--owner-email", "Chef@Durand.test",
                                  "--owner-first-name", "Marc", "--password-stdin"},
                                 in, out, err);
  ASSERT_EQ(rc, 0) << err.str();
  EXPECT_EQ(out.str().find("password:"), std::string::npos);  // given, so not printed
  auto login = a.Login("chef@durand.test", "un mot de passe choisi");
  ASSERT_EQ(login.status, 200) << login.body;
  auto me = a.Me(std::string(login.Json().at("accessToken").as_string())).Json();
  EXPECT_EQ(me.at("organization").at("type"), "affreteur");
  // The member's base role and the organisation's role are checked separately, as they carry
  // different names for the same owner.
  EXPECT_EQ(me.at("user").at("role"), "org_owner");
  EXPECT_EQ(me.at("roles").at(0).at("slug"), "proprietaire");

  // An empty input and no --password-stdin: the command has to make up a password and print it.
  std::istringstream none;
  std::ostringstream out2, err2;
  ASSERT_EQ(org::CreateOrgCommand(database, {"--name", "Armement Petit", "--type", "shipowner", "--owner-email", "p@petit.test"},
                                  none, out2, err2),
            0);
  auto printed = out2.str();
  auto at = printed.find("password: ");
  ASSERT_NE(at, std::string::npos) << printed;
  // "password: " has 10 characters, so the generated password starts at `at + 10`; its 16
  // characters are cut out and used to sign in.
  std::string generated = printed.substr(at + 10, 16);
  EXPECT_EQ(a.Login("p@petit.test", generated).status, 200);

  struct Refusal {
    std::vector<std::string> args;
    std::string input;
  };
  // One fault per case: an unknown type, a missing owner address, a password of five letters, and
  // an address already taken by the first organisation above.
  const std::vector<Refusal> refusals = {
      {{"--name", "X", "--type", "pirate", "--owner-email", "x@x.test"}, ""},
      {{"--name", "X", "--type", "shipowner"}, ""},
      {{"--name", "X", "--type", "shipowner", "--owner-email", "x@x.test", "--password-stdin"}, "court\n"},
      {{"--name", "X", "--type", "shipowner", "--owner-email", "chef@durand.test"}, ""},  // address taken
  };
  for (const auto& r : refusals) {
    std::istringstream rin(r.input);
    std::ostringstream rout, rerr;
    EXPECT_EQ(org::CreateOrgCommand(database, r.args, rin, rout, rerr), 1) << r.args.back();
    // A refusal must also say why, on the error stream.
    EXPECT_FALSE(rerr.str().empty());
  }
}

// Seeds the demo three times on one database: from nothing, again unchanged, and with one member
// removed.
TEST(Commands, DemoSeedCreatesOneMemberPerBaseRole) {
  AuthService a;
  std::istringstream in("mot de passe de démo\n");
  // The seeding takes no stream argument, so standard input itself is redirected to the string.
  auto* previous = std::cin.rdbuf(in.rdbuf());
  ::testing::internal::CaptureStdout();
  int rc = demo::SeedDemo(a.svc().app().database(), a.svc().app().modules(), {"--password-stdin"});
  std::string printed = ::testing::internal::GetCapturedStdout();
  // Restored before the first assertion; a failure that left the test early would leave std::cin
  // pointing at a stream that no longer exists.
  std::cin.rdbuf(previous);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(printed.find("mot de passe de démo"), std::string::npos);  // never echoed
  // The expected members with their base roles. The last two belong to other domains, and they
  // repeat roles already in the list.
  const std::vector<std::pair<std::string, std::string>> logins = {
      {"proprietaire@transports-seine.test", "org_owner"}, {"admin@transports-seine.test", "org_admin"},
      {"gestionnaire@transports-seine.test", "manager"},   {"batelier@transports-seine.test", "batelier"},
      {"capitaine@transports-seine.test", "capitaine"},    {"timonier@transports-seine.test", "timonier"},
      {"matelot@transports-seine.test", "matelot"},        {"comptable@transports-seine.test", "accountant"},
      {"lecteur@transports-seine.test", "viewer"},         {"isabelle.delmas@cabinet-delmas.test", "accountant"},
      {"olivier.baudry@cereales-bassin.test", "org_owner"}};
  // Each address must be both listed in the output and able to sign in, so a line printed for an
  // account that was not created would fail.
  for (const auto& [email, role] : logins) {
    EXPECT_NE(printed.find(email), std::string::npos) << email;
    auto login = a.Login(email, "mot de passe de démo");
    ASSERT_EQ(login.status, 200) << email << login.body;
    EXPECT_EQ(login.Json().at("user").at("role"), role.c_str());
  }
  // Run again: nothing changes, the sign-ins are listed without passwords.
  ::testing::internal::CaptureStdout();
  // No password is given this time, and the existing ones must survive, as the sign-in that
  // follows shows.
  EXPECT_EQ(demo::SeedDemo(a.svc().app().database(), a.svc().app().modules(), {}), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("--reset-passwords"), std::string::npos);
  EXPECT_EQ(a.Login("capitaine@transports-seine.test", "mot de passe de démo").status, 200);

  // A member missing (a demo seeded before it had members) is added, its new password printed.
  a.WithDb([](db::Connection& c) { c.Query("DELETE FROM users WHERE email = 'lecteur@transports-seine.test'"); });
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(demo::SeedDemo(a.svc().app().database(), a.svc().app().modules(), {}), 0);
  std::string third = ::testing::internal::GetCapturedStdout();
  // Keeps only the line of the recreated member, whose last word is the new password. If the
  // address was not printed, `substr` throws and the test fails.
  auto line = third.substr(third.find("lecteur@transports-seine.test"));
  line = line.substr(0, line.find('\n'));
  std::string password = line.substr(line.find_last_of(' ') + 1);
  // Sixteen characters, the length the create-org command generates too. It also catches a line
  // that ends in something other than a password.
  EXPECT_EQ(password.size(), 16u) << third;
  EXPECT_EQ(a.Login("lecteur@transports-seine.test", password).status, 200);
  // A member who was not missing keeps the password from the first run.
  EXPECT_EQ(a.Login("capitaine@transports-seine.test", "mot de passe de démo").status, 200);
}

}  // namespace
}  // namespace halovarde::testing
