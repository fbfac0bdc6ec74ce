/*
 * Builds the shared services once and wires them together: the outbox writes through the file
 * store, and both have work done by the job runner. The constructor registers that work,
 * StartJobs() starts the workers afterwards, and the destructor stops them before anything they
 * use is destroyed. Handlers reach the set through Caps().
 */
#include "core/capabilities.h"

#include <spdlog/spdlog.h>

#include "core/config.h"
#include "core/secrets.h"
#include "core/documents/fonts.h"
#include "core/storage/routes.h"
#include "core/http/api_error.h"
#include "core/jobs/job_runner.h"
#include "core/mail/outbox.h"
#include "core/outbound/http_client.h"
#include "core/storage/file_store.h"

namespace halovarde {

// Members are initialised in the order the header declares them. `mail_` takes a plain pointer to
// the file store, so `files_` has to stay declared before it.
Capabilities::Capabilities(const Settings& settings, const Secrets& secrets, std::shared_ptr<db::Database> database)
    : files_(std::make_unique<storage::FileStore>(settings.data_dir / "storage")),
      jobs_(std::make_unique<jobs::JobRunner>(database)),
      outbound_(std::make_unique<outbound::Client>(outbound::Policy(settings.outbound_allow))),
      mail_(std::make_unique<mail::Outbox>(settings, secrets.encryption_key, files_.get())) {
  mail_->RegisterJobs(*jobs_);
  // The job captures `this`, which holds because the class cannot be copied and its destructor
  // stops the jobs. With a single attempt, a failed sweep is left to the next daily run.
  jobs_->Register({.kind = "storage.sweep",
                   .run = [this](const jobs::Job&, db::Database& db) {
                     auto conn = db.Acquire();
                     if (int n = files_->Sweep(*conn)) spdlog::info("{} stored file(s) removed", n);
                   },
                   .max_attempts = 1});
  jobs_->Every("storage.sweep", "storage.sweep", std::chrono::hours(24));
  documents::UseFontDirectories(settings);
  if (!mail_->configured()) spdlog::info("no SMTP server set (HALOVARDE_SMTP_URL): mail stays queued");
}

// Members are destroyed in reverse order, the outbox before the runner, so a job still running
// could use an outbox that is gone.
Capabilities::~Capabilities() { jobs_->Stop(); }

void Capabilities::StartJobs(unsigned workers) { jobs_->Start(workers); }
void Capabilities::StopJobs() { jobs_->Stop(); }

void Capabilities::RegisterRoutes(http::Router& router) {
  storage::RegisterStorageRoutes(router);
}

Capabilities& Caps(Context& ctx) {
  if (!ctx.services().capabilities) throw std::logic_error("the service has no capabilities");
  return *ctx.services().capabilities;
}

}  // namespace halovarde
