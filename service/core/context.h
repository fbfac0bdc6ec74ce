// What a handler gets besides the request: who is calling, their organisation and permissions,
// a database connection for the request, and the shared services.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/live/hub.h"

namespace halovarde {

struct Settings;
struct Secrets;
class Capabilities;

// The signed-in caller, as the token check established it.
struct Principal {
  std::string user_id;
  std::string organization_id;
  std::string role;
  std::string email;
  std::set<std::string> permissions;
  bool Has(const std::string& permission) const { return permissions.count(permission) > 0; }
};

// Resolves a bearer token (from a header or a WebSocket's query) to a principal; nothing for an
// invalid, expired or revoked one. Plugged in by the session subsystem.
using TokenVerifier = std::function<std::optional<Principal>(const std::string& token, db::Connection&)>;

// Shared, long-lived services; one per process.
struct Services {
  const Settings& settings;
  const Secrets& secrets;
  std::shared_ptr<db::Database> database;
  live::Hub& hub;
  TokenVerifier verify_token;  // empty: every token is refused
  Capabilities* capabilities = nullptr;  // files, jobs, mail, outbound calls, AI, speech
  // The principal for a token whose session is still open, the token's own expiry aside: the
  // re-checks of a live socket opened with it. Empty: verify_token.
  TokenVerifier verify_session;
};

class Context {
 public:
  Context(Services& services, std::optional<Principal> principal)
      : services_(services), principal_(std::move(principal)) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Services& services() { return services_; }
  bool signed_in() const { return principal_.has_value(); }
  // The caller; throws ApiError 401 when the route let an anonymous caller through.
  const Principal& user() const;
  // The caller's organisation: every tenant-scoped query filters on it.
  const std::string& OrgId() const { return user().organization_id; }
  bool Can(const std::string& permission) const { return principal_ && principal_->Has(permission); }

  // The request's connection, borrowed from the pool on first use and kept for the request.
  db::Connection& db();
  bool has_connection() const { return conn_.has_value(); }

  // Queues a live event; the dispatcher publishes it once the request's transaction commits.
  void Publish(live::LiveEvent event) { pending_.push_back(std::move(event)); }
  std::vector<live::LiveEvent> TakePendingEvents() { return std::move(pending_); }

 private:
  Services& services_;
  std::optional<Principal> principal_;
  std::optional<db::PooledConnection> conn_;
  std::vector<live::LiveEvent> pending_;
};

}  // namespace halovarde
