/*
 * Runs the `seed-demo` command: it reads the options, then lets the modules write their demo
 * records through one connection and one transaction. The modules share a DemoSeed, which carries
 * the start time, the password choice and the report they add to. Exit code 2 means a bad
 * argument, 1 an unreadable password.
 */
#include "demo/seed.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>

#include "core/clock.h"
#include "org/cli.h"

namespace halovarde::demo {
namespace {

// The modules in seeding order.
std::vector<Module*> InSeedOrder(const std::vector<std::unique_ptr<Module>>& modules) {
  // A name missing from kSeedOrder ranks 6, one past the last, and the stable sort keeps such
  // modules in their given order.
  auto rank = [](const Module* m) {
    auto it = std::find(std::begin(kSeedOrder), std::end(kSeedOrder), m->Name());
    return it - std::begin(kSeedOrder);
  };
  std::vector<Module*> out;
  for (const auto& m : modules) out.push_back(m.get());
  std::stable_sort(out.begin(), out.end(), [&](const Module* a, const Module* b) { return rank(a) < rank(b); });
  return out;
}

}  // namespace

int SeedDemo(db::Database& database, const std::vector<std::unique_ptr<Module>>& modules,
             const std::vector<std::string>& args) {
  bool password_stdin = false, reset = false;
  for (const auto& a : args) {
    if (a == "--password-stdin") password_stdin = true;
    else if (a == "--reset-passwords") reset = true;
    else {
      std::cerr << "seed-demo: unexpected argument: " << a << "\n";
      return 2;
    }
  }
  std::optional<std::string> shared;
  try {
    if (password_stdin) shared = org::ReadPasswordLine(std::cin);
  } catch (const std::exception& e) {
    std::cerr << "seed-demo: " << e.what() << "\n";
    return 1;
  }
  auto conn = database.Acquire();
  db::Transaction tx(*conn, true);
  // Read before the modules run, since they may create this organisation.
  bool fresh = conn->Query("SELECT 1 FROM organizations WHERE id = ?", {kShipownerId}).empty();
  std::ostringstream report;
  DemoSeed seed{*conn, NowIso(), fresh, shared, reset || password_stdin, report};
  for (Module* m : InSeedOrder(modules)) m->SeedDemo(seed);
  tx.Commit();
  spdlog::info(fresh ? "demo organisations created" : "demo data already present");
  // Printed after the commit, so a failed run shows no sign-ins that were never stored.
  std::cout << report.str() << std::flush;
  return 0;
}

}  // namespace halovarde::demo
