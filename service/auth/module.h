// The session subsystem as the App sees it: the access-token check plugged into the dispatcher,
// the sign-in and account routes, the mail sender for account links, the policies (token
// lifetimes, attempt limits), and the session revocation the organisation subsystem is given.
// One per App. It builds on org (users, roles, permissions); org never includes it.
//
// Access tokens are HS256 JWTs signed with the service's token key; their payload carries
// `sub` (user id), `org`, `sid` (session id), `iat` and `exp`. Every request re-reads the user,
// organisation and session state by primary key (one query) plus the role permissions (one
// indexed query), so a password change, a disabled account or a suspended organisation stops
// a token at once.
#pragma once
#include <boost/json/object.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "auth/mailer.h"
#include "auth/sessions.h"
#include "auth/throttle.h"
#include "core/context.h"
#include "core/http/router.h"
#include "core/module.h"
#include "org/users.h"

namespace halovarde::auth {

struct AuthOptions {
  std::chrono::seconds access_ttl = std::chrono::minutes(15);
  SessionPolicy sessions;
  std::chrono::seconds challenge_ttl = std::chrono::minutes(5);  // the `tempToken` of a second factor
  int challenge_attempts = 5;
  std::chrono::seconds invitation_ttl = std::chrono::hours(24 * 7);
  std::chrono::seconds reset_ttl = std::chrono::hours(1);
  ThrottlePolicy account_throttle{5, std::chrono::minutes(15), std::chrono::minutes(15)};
  ThrottlePolicy address_throttle{20, std::chrono::minutes(15), std::chrono::minutes(15)};
  ThrottlePolicy second_factor_throttle{5, std::chrono::minutes(15), std::chrono::minutes(15)};
  // Reset mails per address: more requests are answered the same but send nothing.
  ThrottlePolicy reset_mail_throttle{3, std::chrono::hours(1), std::chrono::hours(1)};
  std::string public_url;  // origin of the client pages the mailed links open
  std::vector<std::string> trusted_proxies;
};

struct AccessClaims {
  std::string user_id, organization_id, session_id;
  std::int64_t expires = 0;
};

class AuthModule : public Module {
 public:
  AuthModule(Services& services, AuthOptions options, std::shared_ptr<Mailer> mailer);
  std::string_view Name() const override { return "auth"; }
  // Removes expired sessions, tokens, challenges, attempt counters and mailed links.
  void PurgeAtStart(db::Connection& conn) override;
  AuthModule(const AuthModule&) = delete;
  AuthModule& operator=(const AuthModule&) = delete;

  // Adjust before the server starts (tests shorten limits).
  AuthOptions& options() { return options_; }
  const AuthOptions& options() const { return options_; }
  Services& services() { return services_; }

  TokenVerifier Verifier();
  // The same check, an expired token accepted while its session is open (live sockets' re-checks).
  TokenVerifier SessionVerifier();
  std::optional<Principal> Verify(const std::string& token, db::Connection& conn, bool allow_expired = false) const;
  void RegisterRoutes(http::Router& router) override;
  // Ends a member's sessions when org changes their credentials.
  org::SessionRevocation& session_revocation() { return revocation_; }
  // Confirms a signed-in member's own password (a logbook signature), limited like sign-in.
  org::PasswordConfirmation& password_confirmation() { return confirmation_; }

  void SetMailer(std::shared_ptr<Mailer> mailer);
  std::shared_ptr<Mailer> mailer() const;

  std::string SignAccessToken(const std::string& user_id, const std::string& org_id, const std::string& session_id) const;
  // The claims of one of our access tokens; with `allow_expired`, also of an expired one (its
  // signature still checked), for sign-out.
  std::optional<AccessClaims> ReadAccessToken(const std::string& token, bool allow_expired = false) const;
  // The caller's address (behind a trusted proxy, the forwarded one) and device report.
  std::string ClientAddress(const http::Request& req) const;
  DeviceContext Device(const http::Request& req) const;
  // Set-Cookie of the refresh token (empty: clears it), Secure when the request came over https
  // as a trusted proxy says.
  std::string RefreshCookie(const http::Request& req, const std::string& token) const;
  // public_url + path.
  std::string PublicLink(const std::string& path) const;

  // Opens a session for a user who passed every check and builds the sign-in answer
  // (`accessToken`, `refreshToken`, `tokenType`, `expiresIn`, `user`) with the refresh cookie.
  // Call in a write transaction; the answer is valid once it commits.
  http::Response CompleteSignIn(db::Connection& conn, const http::Request& req, const org::UserRecord& user);

 private:
  class Revocation : public org::SessionRevocation {
   public:
    void RevokeUserSessions(db::Connection& conn, const std::string& user_id, const std::string& reason) override;
  };

  class Confirmation : public org::PasswordConfirmation {
   public:
    explicit Confirmation(const AuthOptions& options) : options_(options) {}
    Outcome Confirm(db::Connection& conn, const std::string& user_id, std::string_view password) override;

   private:
    const AuthOptions& options_;
  };

  Services& services_;
  Revocation revocation_;
  AuthOptions options_;
  Confirmation confirmation_{options_};
  mutable std::mutex mu_;
  std::shared_ptr<Mailer> mailer_;
};

// The camelCase user object of the sign-in answers and of /api/me.
boost::json::object UserJson(const org::UserRecord& user);

}  // namespace halovarde::auth
