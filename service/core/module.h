// One subsystem as the App wires it. Each subsystem exposes one `<subsystem>/module.h` with a
// Module built from what it needs (its ports: the services, other subsystems' public objects or
// interfaces, test fakes), and the App keeps the list of them (app/modules.cpp). The App calls,
// in the list's order: PurgeAtStart, RegisterRoutes, RegisterJobs, all before serving. The
// `seed-demo` command calls SeedDemo in the demo order (demo/seed.cpp).
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/database.h"
#include "core/http/router.h"

namespace halovarde {
namespace jobs {
class JobRunner;
}

// The run of `seed-demo` a module adds its demo data to, all in one write transaction.
struct DemoSeed {
  db::Connection& conn;
  std::string now;  // ISO-8601 UTC, the same for the whole run
  // True when the demo organisations were created by this run; otherwise a module adds only
  // what an earlier, older demo is missing.
  bool fresh = false;
  // The password every demo member gets (`--password-stdin`), or nothing: generated ones.
  std::optional<std::string> shared_password;
  bool renew_passwords = false;  // set new passwords for demo members that already exist
  // Printed once the transaction commits (the demo sign-ins).
  std::ostream& report;
};

class Module {
 public:
  virtual ~Module() = default;
  // The subsystem's folder name ("fleet"), for the demo order and the logs.
  virtual std::string_view Name() const = 0;
  // Removes what has expired, once at start, before serving.
  virtual void PurgeAtStart(db::Connection& conn) {}
  virtual void RegisterRoutes(http::Router& router) {}
  // The module's background job kinds, before the runner starts.
  virtual void RegisterJobs(jobs::JobRunner& runner) {}
  virtual void SeedDemo(DemoSeed& seed) {}
};

}  // namespace halovarde
