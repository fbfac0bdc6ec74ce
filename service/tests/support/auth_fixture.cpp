/*
 * Runs the service with its real sign-in and drives it over HTTP. AuthService builds a TestService
 * with the real token check on and hands the app a CapturingMailer before it starts. Organisations
 * and members are then written through a database connection, while Login, Refresh and Me go
 * through the HTTP client. Mails are kept under a mutex, and generated passwords and extracted
 * link tokens go to RecordSecret.
 */
#include "support/auth_fixture.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <thread>

#include "core/crypto/encoding.h"
#include "core/crypto/password.h"
#include "auth/totp.h"
#include "org/organizations.h"
#include "org/users.h"
#include "support/test_logs.h"

namespace halovarde::testing {
namespace json = boost::json;

void CapturingMailer::Send(db::Connection&, const auth::OutgoingMail& mail) {
  std::lock_guard lock(mu_);
  sent_.push_back(mail);
}

std::vector<auth::OutgoingMail> CapturingMailer::sent() const {
  std::lock_guard lock(mu_);
  return sent_;
}

// Searches from the newest mail back and takes the first place the prefix occurs in its text. The
// token runs to the next space or newline, or to the end of the text: with "/activate/", a text
// holding "/activate/abc now" gives "abc".
std::string CapturingMailer::LastToken(const std::string& prefix) const {
  std::lock_guard lock(mu_);
  for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
    auto pos = it->text.find(prefix);
    if (pos == std::string::npos) continue;
    pos += prefix.size();
    std::string token = it->text.substr(pos, it->text.find_first_of(" \n", pos) - pos);
    RecordSecret("mailed-link", token);
    return token;
  }
  return {};
}

AuthService::AuthService(std::function<void(auth::AuthOptions&)> adjust, std::function<void(Settings&)> adjust_settings)
    : mail_(std::make_shared<CapturingMailer>()) {
  TestServiceOptions options;
  options.real_token_check = true;
  options.adjust_settings = std::move(adjust_settings);
  // Runs inside the TestService constructor, while svc_ is still null, so it must use the app it
  // is given. The organisation has to wait until svc_ is set.
  options.adjust_app = [this, adjust](App& app) {
    app.auth().SetMailer(mail_);
    app.auth().options().public_url = "https://app.halovarde.test/";
    if (adjust) adjust(app.auth().options());
  };
  svc_ = std::make_unique<TestService>(options);
  org_ = CreateOrganization("Transports Fluviaux Test");
}

void AuthService::WithDb(const std::function<void(db::Connection&)>& fn) {
  auto conn = svc_->app().database().Acquire();
  fn(*conn);
}

std::string AuthService::CreateOrganization(const std::string& name, const std::string& type) {
  std::string id;
  WithDb([&](db::Connection& c) { id = org::CreateOrganization(c, {name, type}); });
  return id;
}

Member AuthService::AddMember(const std::string& role, std::string org) {
  Member m{"", role + "." + std::to_string(++members_) + "@armement.test", "mot-de-passe-" + role + "-solide"};
  org::NewUser u;
  u.organization_id = org.empty() ? org_ : org;
  u.email = m.email;
  u.first_name = "Prénom";
  u.last_name = role;
  u.role = role;
  u.password_hash = crypto::HashPassword(m.password);
  WithDb([&](db::Connection& c) { m.id = org::CreateUser(c, u); });
  RecordSecret("password", m.password);
  return m;
}

HttpResult AuthService::Login(const std::string& email, const std::string& password) const {
  return client().PostJson("/api/auth/login", {{"email", email}, {"password", password}});
}

Tokens AuthService::SignIn(const Member& m) const {
  auto res = Login(m.email, m.password);
  EXPECT_EQ(res.status, 200) << res.body;
  // EXPECT_EQ does not stop the test, so a refusal gives empty tokens instead of a throw on
  // missing members.
  if (res.status != 200) return {};
  auto body = res.Json();
  return {std::string(body.at("accessToken").as_string()), std::string(body.at("refreshToken").as_string())};
}

HttpResult AuthService::Refresh(const std::string& refresh_token) const {
  return client().PostJson("/api/auth/refresh", json::object{}, {{"X-Refresh-Token", refresh_token}});
}

HttpResult AuthService::Me(const std::string& access_token) const { return client().Get("/api/me", Bearer(access_token)); }

std::string AuthenticatorCode(const std::string& secret_base32, int steps) {
  RecordSecret("totp-secret", secret_base32);
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // One step is 30 seconds, so -1 gives the previous code and 1 the next.
  return auth::TotpAt(*crypto::Base32Decode(secret_base32), now + steps * 30);
}

void WaitForFreshTotpStep() {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // At 25 seconds into a step this sleeps 6 and wakes 1 second into the next. At 22 or less, at
  // least 7 seconds remain and it returns at once.
  if (now % 30 > 22) std::this_thread::sleep_for(std::chrono::seconds(31 - now % 30));
}

}  // namespace halovarde::testing
