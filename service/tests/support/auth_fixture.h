// The real service with its own sign-in (no test token check), an organisation with its system
// roles, members created with real password hashes, and a mail sender that keeps what it was
// given so tests can follow the mailed links.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "auth/module.h"
#include "auth/mailer.h"
#include "support/test_service.h"

namespace halovarde::testing {

class CapturingMailer final : public auth::Mailer {
 public:
  void Send(db::Connection&, const auth::OutgoingMail& mail) override;
  std::vector<auth::OutgoingMail> sent() const;
  // The token of the last mailed link whose path starts with `prefix` ("/activate/"), or "".
  std::string LastToken(const std::string& prefix) const;

 private:
  mutable std::mutex mu_;
  std::vector<auth::OutgoingMail> sent_;
};

struct Member {
  std::string id, email, password;
};

struct Tokens {
  std::string access, refresh;
};

class AuthService {
 public:
  explicit AuthService(std::function<void(auth::AuthOptions&)> adjust = {},
                       std::function<void(Settings&)> adjust_settings = {});

  TestService& svc() { return *svc_; }
  HttpClient client() const { return svc_->client(); }
  CapturingMailer& mail() { return *mail_; }
  const std::string& org() const { return org_; }

  // A new organisation with its system roles.
  std::string CreateOrganization(const std::string& name, const std::string& type = "shipowner");
  // An active member of `org` (default: org()) with the given base role and a real password.
  Member AddMember(const std::string& role, std::string org = "");

  HttpResult Login(const std::string& email, const std::string& password) const;
  // Signs in without a second factor; fails the test when refused.
  Tokens SignIn(const Member& m) const;
  HttpResult Refresh(const std::string& refresh_token) const;
  HttpResult Me(const std::string& access_token) const;
  Headers Bearer(const std::string& access_token) const { return {{"Authorization", "Bearer " + access_token}}; }

  // Runs `fn` on a connection of the service's database.
  void WithDb(const std::function<void(db::Connection&)>& fn);

 private:
  std::unique_ptr<TestService> svc_;
  std::shared_ptr<CapturingMailer> mail_;
  std::string org_;
  int members_ = 0;
};

// The authenticator code for the base32 `secret`, `steps` 30-second steps from now.
std::string AuthenticatorCode(const std::string& secret_base32, int steps = 0);
// Waits, when needed, so that the next few seconds stay within one 30-second step.
void WaitForFreshTotpStep();

}  // namespace halovarde::testing
