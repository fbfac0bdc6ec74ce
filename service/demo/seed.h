// The demo data set: a shipowner with an accountant firm and a charterer beside it. Each
// subsystem seeds its own records from its module (Module::SeedDemo) so `make run` shows a
// living system; this file keeps only the order they seed in, and demo/ids.h the shared ids.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/database.h"
#include "core/module.h"
#include "demo/ids.h"

namespace halovarde::demo {

// The subsystems that seed demo data, in the order they do (each builds on the records of
// those before it). A module not named here seeds after them, in the App's order.
inline constexpr std::string_view kSeedOrder[] = {"org", "commercial", "fleet", "voyages", "journal", "logbook"};

// `seed-demo`: creates the demo organisations once, with one member per base role at the
// shipowner and one at each organisation beside it, and prints their sign-ins. Passwords are
// generated and printed once, or read from standard input (`--password-stdin`, the same for
// every demo member). A second run changes nothing, except with `--reset-passwords` or
// `--password-stdin`, which set the demo members' passwords anew. Returns an exit code.
int SeedDemo(db::Database& database, const std::vector<std::unique_ptr<Module>>& modules,
             const std::vector<std::string>& args);

}  // namespace halovarde::demo
