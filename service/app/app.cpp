#include "app/app.h"

#include <spdlog/spdlog.h>

#include "auth/auth_module.h"
#include "commercial/partners.h"
#include "core/db/open.h"
#include "core/idempotency.h"
#include "machine/releases.h"
#include "machine/remote_support.h"
#include "reference/reference_routes.h"
#include "fleet/routes.h"
#include "shell/shell_routes.h"
#include "core/jobs/job_runner.h"
#include "voyages/routes.h"

namespace halovarde {

App::App(Settings settings)
    : settings_(std::move(settings)),
      secrets_(LoadOrCreateSecrets(settings_)),
      database_(db::OpenAndMigrate(settings_)),
      capabilities_(std::make_unique<Capabilities>(settings_, secrets_, database_)),
      services_{settings_, secrets_, database_, hub_, nullptr, capabilities_.get()} {
  if (database_->engine() == db::Engine::kPostgres)
    bridge_ = std::make_unique<live::PgBridge>(hub_, database_, settings_.database_url);
  {
    auto conn = database_->Acquire();
    if (auto n = IdempotencyStore::Purge(*conn)) spdlog::info("{} expired idempotency key(s) removed", n);
    if (auto n = auth::PurgeExpiredCredentials(*conn)) spdlog::info("{} expired session record(s) removed", n);
  }
  auth::AuthOptions auth_options;
  auth_options.public_url = settings_.public_url.empty()
                                ? "http://" + settings_.listen_host + ":" + std::to_string(settings_.listen_port)
                                : settings_.public_url;
  auth_options.trusted_proxies = settings_.trusted_proxies;
  auth_ = std::make_unique<auth::AuthModule>(services_, std::move(auth_options),
                                             std::make_shared<auth::OutboxMailer>(capabilities_->Mail()));
  services_.verify_token = auth_->Verifier();
  RegisterRoutes();
}

App::~App() { Stop(); }

void App::RegisterRoutes() {
  capabilities_->RegisterRoutes(router_);
  auth_->RegisterRoutes(router_);
  commercial::RegisterPartnerRoutes(router_);
  reference::RegisterReferenceRoutes(router_, services_);
  voyages::RegisterVoyageRoutes(router_, services_);
  machine::RegisterRemoteSupportRoutes(router_);
  machine::RegisterReleaseRoutes(router_, settings_.releases_dir.empty() ? settings_.data_dir / "releases" : settings_.releases_dir);
  fleet::RegisterFleetRoutes(router_);
  shell::RegisterShellRoutes(router_);
  fleet::RegisterFleetJobs(capabilities_->Jobs());
}

http::Server& App::Start() {
  dispatcher_ = std::make_unique<http::Dispatcher>(services_, router_, http::CorsPolicy(settings_.cors_origins),
                                                   http::StaticFiles(settings_.client_dir));
  http::ServerOptions options;
  options.host = settings_.listen_host;
  options.port = settings_.listen_port;
  options.io_threads = settings_.io_threads;
  options.worker_threads = settings_.worker_threads;
  options.max_json_body_bytes = settings_.max_json_body_bytes;
  // Photos arrive as base64 JSON (a third larger than the photo).
  options.json_body_limits["/api/uploads/photo-base64"] = settings_.max_photo_bytes / 3 * 4 + 64 * 1024;
  options.max_upload_bytes = settings_.max_upload_bytes;
  options.log_requests = settings_.log_requests;
  options.temp_dir = settings_.data_dir / "tmp";
  std::filesystem::create_directories(options.temp_dir);
  server_ = std::make_unique<http::Server>(*dispatcher_, hub_, options);
  server_->Start();
  if (settings_.job_workers > 0) capabilities_->StartJobs(settings_.job_workers);
  return *server_;
}

void App::Stop() {
  capabilities_->StopJobs();
  if (server_) server_->Stop();
  server_.reset();
  bridge_.reset();
}

std::uint16_t App::port() const { return server_ ? server_->port() : 0; }

}  // namespace halovarde
