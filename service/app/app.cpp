/*
 * Assembles the service and controls its life. The constructor opens the database, builds the
 * modules, clears leftovers of earlier runs, then declares routes and jobs; listening begins only
 * with Start. Modules are built in dependency order, since later ones take references and ports
 * from earlier ones, and ports_ is filled along the way. Stop takes things down in the reverse
 * order of their start: jobs, server, then the bridge.
 */
#include "app/app.h"

#include <spdlog/spdlog.h>

#include "auth/module.h"
#include "charts/module.h"
#include "commercial/module.h"
#include "core/db/open.h"
#include "core/idempotency.h"
#include "core/jobs/job_runner.h"
#include "fleet/module.h"
#include "journal/module.h"
#include "logbook/module.h"
#include "machine/module.h"
#include "org/module.h"
#include "positions/adapters.h"
#include "positions/module.h"
#include "providers/module.h"
#include "reference/module.h"
#include "shell/module.h"
#include "voyages/module.h"

namespace halovarde {

namespace {

auth::AuthOptions AuthOptionsFor(const Settings& settings) {
  auth::AuthOptions options;
  options.public_url = settings.public_url.empty()
                           ? "http://" + settings.listen_host + ":" + std::to_string(settings.listen_port)
                           : settings.public_url;
  options.trusted_proxies = settings.trusted_proxies;
  options.sessions.rotation_grace = settings.refresh_grace;
  return options;
}

}  // namespace

// The subsystems, in the order their routes are declared. Each gets its ports here.
void App::BuildModules() {
  // Comes first because the fleet's ports need its AI service.
  auto& providers = Add<providers::ProvidersModule>(settings_, capabilities_->Outbound());
  ai_ = &providers.ai();
  ports_.fleet.ai = ai_;
  auto& auth = Add<auth::AuthModule>(services_, AuthOptionsFor(settings_),
                                     std::make_shared<auth::OutboxMailer>(capabilities_->Mail()));
  auth_ = &auth;
  Add<org::OrgModule>(auth.session_revocation());
  Add<commercial::CommercialModule>();
  auto& reference = Add<reference::ReferenceModule>(services_);
  network_ = &reference.network();
  // ports_.journal is still incomplete here: its track and voyage_end are set further down, once
  // the modules that supply them exist.
  auto& journal = Add<journal::JournalModule>(services_, reference.network(), ports_.journal);
  Add<voyages::VoyagesModule>(services_,
                              voyages::VoyagePorts{reference.network(), ports_.voyages, journal.voyage_journal()});
  ports_.fleet.observations = voyages::VoyagesModule::ConsumptionObservations();
  // An empty URL leaves the port as it was, so a source plugged in beforehand is kept. Both
  // optional sources must be settled before PositionsModule is built with them.
  if (!settings_.weather_url.empty())
    ports_.positions.weather = positions::MakeWeatherSource(capabilities_->Outbound(), settings_.weather_url);
  if (!settings_.relief_tiles_url.empty())
    ports_.positions.relief = positions::MakeReliefTiles(capabilities_->Outbound(), settings_.relief_tiles_url);
  auto& tracking = Add<positions::PositionsModule>(services_, reference.network(), ports_.positions);
  ports_.fleet.positions = tracking.tracker().reader();
  ports_.journal.track = tracking.tracker().track_source();
  Add<machine::MachineModule>(settings_.releases_dir.empty() ? settings_.data_dir / "releases" : settings_.releases_dir);
  // Built after the AI service, the consumption observations and the position reader have been put
  // into its ports.
  Add<fleet::FleetModule>(ports_.fleet);
  Add<shell::ShellModule>();
  // The listener is reached through a module held by unique_ptr, so growth of modules_ does not
  // move that module.
  ports_.journal.voyage_end = &Add<logbook::LogbookModule>(services_, auth.password_confirmation()).voyage_end_listener();
  Add<charts::ChartsModule>(settings_.ienc_dir);
}

// Members are initialised in the order app.h declares them, and that order matters: secrets need
// the settings, idempotency needs the identity, and capabilities need the database. Moving a
// declaration there can make one of them read a member not yet built.
App::App(Settings settings)
    : settings_(std::move(settings)),
      secrets_(LoadOrCreateSecrets(settings_)),
      identity_(InstanceIdentity::Take(settings_.data_dir)),
      idempotency_(identity_.instance_id(), identity_.boot_id()),
      database_(db::OpenAndMigrate(settings_)),
      capabilities_(std::make_unique<Capabilities>(settings_, secrets_, database_)),
      services_{settings_, secrets_, database_, hub_, nullptr, capabilities_.get()} {
  // The bridge exists only on PostgreSQL; with another engine bridge_ stays null, which Stop
  // accepts.
  if (database_->engine() == db::Engine::kPostgres)
    bridge_ = std::make_unique<live::PgBridge>(hub_, database_, settings_.database_url);
  BuildModules();
  {
    // One connection serves the whole clean-up and goes out of scope before routes and jobs are
    // registered.
    auto conn = database_->Acquire();
    if (auto n = IdempotencyStore::Purge(*conn)) spdlog::info("{} expired idempotency key(s) removed", n);
    if (auto n = idempotency_.ReleaseAbandoned(*conn))
      spdlog::info("{} idempotency claim(s) left by an ended run of this instance released", n);
    for (auto& m : modules_) m->PurgeAtStart(*conn);
  }
  // auth_ is set by BuildModules, so the verifiers can be installed only now. SetTokenVerifier may
  // replace them later.
  services_.verify_token = auth_->Verifier();
  services_.verify_session = auth_->SessionVerifier();
  capabilities_->RegisterRoutes(router_);
  for (auto& m : modules_) m->RegisterRoutes(router_);
  for (auto& m : modules_) m->RegisterJobs(capabilities_->Jobs());
}

App::~App() { Stop(); }

http::Server& App::Start() {
  dispatcher_ = std::make_unique<http::Dispatcher>(services_, router_, http::CorsPolicy(settings_.cors_origins),
                                                   http::StaticFiles(settings_.client_dir, settings_.connect_sources), idempotency_);
  http::ServerOptions options;
  options.host = settings_.listen_host;
  options.port = settings_.listen_port;
  options.io_threads = settings_.io_threads;
  options.worker_threads = settings_.worker_threads;
  // The photo path below gets its own limit: with max_photo_bytes at 3,000,000 it is 4,000,000 +
  // 65,536 = 4,065,536 bytes. Dividing first loses at most a few bytes, which the 64 KiB margin
  // covers.
  options.max_json_body_bytes = settings_.max_json_body_bytes;
  // Photos arrive as base64 JSON (a third larger than the photo).
  options.json_body_limits["/api/uploads/photo-base64"] = settings_.max_photo_bytes / 3 * 4 + 64 * 1024;
  options.max_upload_bytes = settings_.max_upload_bytes;
  options.log_requests = settings_.log_requests;
  options.live_session_recheck = settings_.live_session_recheck;
  options.temp_dir = settings_.data_dir / "tmp";
  // An existing directory is fine; a failure throws before the server is created.
  std::filesystem::create_directories(options.temp_dir);
  server_ = std::make_unique<http::Server>(*dispatcher_, hub_, options);
  server_->Start();
  // With zero workers this instance serves requests but starts no jobs.
  if (settings_.job_workers > 0) capabilities_->StartJobs(settings_.job_workers);
  return *server_;
}

void App::Stop() {
  capabilities_->StopJobs();
  // May run twice, once by an explicit call and again from the destructor, so the server is
  // checked for null. The dispatcher is left alive because the server was built on a reference to
  // it.
  if (server_) server_->Stop();
  server_.reset();
  bridge_.reset();
}

std::uint16_t App::port() const { return server_ ? server_->port() : 0; }

}  // namespace halovarde
