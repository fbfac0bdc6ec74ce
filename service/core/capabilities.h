// The shared capabilities every feature uses instead of building its own: the file store, the
// job runner, the outbound HTTP client and the mail outbox (AI and speech are providers/, owned by
// the App). One set per process, owned by the App and reached from a handler with Caps(ctx).
#pragma once
#include <memory>

#include "core/context.h"
#include "core/http/router.h"

namespace halovarde {
namespace storage {
class FileStore;
}
namespace jobs {
class JobRunner;
}
namespace outbound {
class Client;
}
namespace mail {
class Outbox;
}

class Capabilities {
 public:
  // Creates the storage root under the data folder and registers the capabilities' own jobs.
  Capabilities(const Settings& settings, const Secrets& secrets, std::shared_ptr<db::Database> database);
  ~Capabilities();
  Capabilities(const Capabilities&) = delete;
  Capabilities& operator=(const Capabilities&) = delete;

  storage::FileStore& Files() { return *files_; }
  jobs::JobRunner& Jobs() { return *jobs_; }
  const outbound::Client& Outbound() const { return *outbound_; }
  mail::Outbox& Mail() { return *mail_; }

  // Background job workers of this instance (none in tools that only migrate).
  void StartJobs(unsigned workers);
  void StopJobs();

  // The capabilities' own endpoints: photo upload and stored files.
  void RegisterRoutes(http::Router& router);

 private:
  std::unique_ptr<storage::FileStore> files_;
  std::unique_ptr<jobs::JobRunner> jobs_;
  std::unique_ptr<outbound::Client> outbound_;
  std::unique_ptr<mail::Outbox> mail_;
};

// The capabilities of the service handling this request. Throws when the App has none (never
// in a running service).
Capabilities& Caps(Context& ctx);

}  // namespace halovarde
