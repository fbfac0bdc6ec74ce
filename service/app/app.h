// Wiring of the service: settings → secrets → database (migrated) → hub → routes → server.
// `main` and the service tests build the same App, so tests run the real thing.
#pragma once
#include <memory>

#include "core/capabilities.h"
#include "core/config.h"
#include "core/context.h"
#include "core/http/dispatcher.h"
#include "core/http/router.h"
#include "core/http/server.h"
#include "core/live/hub.h"
#include "core/live/pg_bridge.h"
#include "core/secrets.h"

namespace halovarde {

namespace auth {
class AuthModule;
}

class App {
 public:
  // Opens (and migrates) the database and loads the secrets. Throws with a clear message.
  explicit App(Settings settings);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  const Settings& settings() const { return settings_; }
  Services& services() { return services_; }
  http::Router& router() { return router_; }
  db::Database& database() { return *database_; }
  live::Hub& hub() { return hub_; }
  void SetTokenVerifier(TokenVerifier verifier) { services_.verify_token = std::move(verifier); }
  // Sessions, sign-in and account links (its verifier is the one installed by default).
  auth::AuthModule& auth() { return *auth_; }
  Capabilities& capabilities() { return *capabilities_; }

  // Builds the dispatcher and server over the routes declared so far and starts listening.
  http::Server& Start();
  void Stop();
  std::uint16_t port() const;

 private:
  void RegisterRoutes();

  Settings settings_;
  Secrets secrets_;
  std::shared_ptr<db::Database> database_;
  live::Hub hub_;
  std::unique_ptr<live::PgBridge> bridge_;
  std::unique_ptr<Capabilities> capabilities_;
  Services services_;
  std::unique_ptr<auth::AuthModule> auth_;
  http::Router router_;
  std::unique_ptr<http::Dispatcher> dispatcher_;
  std::unique_ptr<http::Server> server_;
};

}  // namespace halovarde
