// The composition root of the service: settings → secrets → database (migrated) → hub →
// capabilities → modules (their routes and jobs) → server. `main` and the service tests build the
// same App, so tests run the real thing. The list of modules is in app/app.cpp (BuildModules):
// adding a subsystem adds one line there.
#pragma once
#include <memory>
#include <vector>

#include "core/capabilities.h"
#include "core/config.h"
#include "core/context.h"
#include "core/http/dispatcher.h"
#include "core/http/router.h"
#include "core/http/server.h"
#include "core/idempotency.h"
#include "core/instance.h"
#include "core/live/hub.h"
#include "core/live/pg_bridge.h"
#include "core/module.h"
#include "core/secrets.h"
#include "fleet/providers.h"
#include "journal/providers.h"
#include "positions/providers.h"
#include "voyages/providers.h"

namespace halovarde {

namespace auth {
class AuthModule;
}
namespace reference {
class NetworkHolder;
}
namespace providers {
class AiService;
}

// What the subsystems read from outside sources, plugged in before the service answers
// requests (tests put fakes here; nothing plugged in means "not available").
struct AppPorts {
  fleet::FleetProviders fleet;
  voyages::VoyageProviders voyages;
  journal::JournalProviders journal;
  positions::PositionProviders positions;
};

class App {
 public:
  // Opens (and migrates) the database, loads the secrets and builds the modules. Throws with a
  // clear message.
  explicit App(Settings settings);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  const Settings& settings() const { return settings_; }
  Services& services() { return services_; }
  http::Router& router() { return router_; }
  db::Database& database() { return *database_; }
  live::Hub& hub() { return hub_; }
  // Replaces the token check, for requests and live sockets' re-checks alike (tests).
  void SetTokenVerifier(TokenVerifier verifier) {
    services_.verify_session = verifier;
    services_.verify_token = std::move(verifier);
  }
  Capabilities& capabilities() { return *capabilities_; }
  AppPorts& ports() { return ports_; }
  const std::vector<std::unique_ptr<Module>>& modules() const { return modules_; }
  // Sessions, sign-in and account links (its verifier is the one installed by default).
  auth::AuthModule& auth() { return *auth_; }
  // The AI service (budgets, usage, the configured provider).
  providers::AiService& ai() { return *ai_; }
  // This process among the instances sharing the database.
  const InstanceIdentity& identity() const { return identity_; }
  // The waterway network in force.
  reference::NetworkHolder& network() { return *network_; }

  // Builds the dispatcher and server over the routes declared so far and starts listening.
  http::Server& Start();
  void Stop();
  std::uint16_t port() const;

 private:
  void BuildModules();
  template <typename M, typename... Args>
  M& Add(Args&&... args) {
    auto module = std::make_unique<M>(std::forward<Args>(args)...);
    M& added = *module;
    modules_.push_back(std::move(module));
    return added;
  }

  Settings settings_;
  Secrets secrets_;
  InstanceIdentity identity_;
  IdempotencyStore idempotency_;
  std::shared_ptr<db::Database> database_;
  live::Hub hub_;
  std::unique_ptr<live::PgBridge> bridge_;
  std::unique_ptr<Capabilities> capabilities_;
  Services services_;
  AppPorts ports_;
  std::vector<std::unique_ptr<Module>> modules_;
  auth::AuthModule* auth_ = nullptr;
  reference::NetworkHolder* network_ = nullptr;
  providers::AiService* ai_ = nullptr;
  http::Router router_;
  std::unique_ptr<http::Dispatcher> dispatcher_;
  std::unique_ptr<http::Server> server_;
};

}  // namespace halovarde
