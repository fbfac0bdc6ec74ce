/*
 * Keeps the waterway network and its planner in memory and fills the tables they are built from.
 * RunLoadReference reads a directory and writes the tables; a running service notices the new
 * `loaded_at` at its next Fresh call and rebuilds both objects through Reload. The mutex guards
 * the two pointers and the stamp, which change together.
 */
#include "reference/reference_service.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "core/db/open.h"
#include "core/clock.h"
#include "core/config.h"
#include "reference/dataset_reader.h"
#include "reference/sql_export.h"
#include "reference/store.h"

namespace halovarde::reference {

// Starts with an empty network, so that Current and Planner have an object to return before the
// first load. The planner is built from network_, which is declared first and so is initialised
// first.
NetworkHolder::NetworkHolder()
    : network_(std::make_shared<const Network>(Dataset{})), planner_(MakeGraphRoutePlanner(network_)) {}

// The pointer is copied under the lock. The caller's copy keeps its network alive even when Reload
// replaces it a moment later.
std::shared_ptr<const Network> NetworkHolder::Current() const {
  std::lock_guard lock(mu_);
  return network_;
}

std::shared_ptr<const RoutePlanner> NetworkHolder::Planner() const {
  std::lock_guard lock(mu_);
  return planner_;
}

void NetworkHolder::Reload(db::Connection& conn) {
  // The stamp is read before the rows. If a load commits in between, the older stamp stays with
  // the newer rows and the next Fresh simply reloads; the other order could keep old rows under a
  // new stamp.
  const std::string loaded_at = store::DatasetLoadedAt(conn);
  std::vector<TableRows> tables = ReferenceTables();
  store::ReadTables(conn, tables);
  auto network = std::make_shared<const Network>(DatasetFromTables(tables));
  auto planner = std::shared_ptr<const RoutePlanner>(MakeGraphRoutePlanner(network));
  spdlog::info("waterway reference: {} waterways, {} locks, {} bridges, {} ports ({} nodes)",
               network->dataset().waterways.size(), network->dataset().locks.size(),
               network->dataset().bridges.size(), network->dataset().ports.size(), network->nodes().size());
  // The lock is taken only for the swap, so readers are not held up while the tables are read and
  // the network is built.
  std::lock_guard lock(mu_);
  network_ = std::move(network);
  planner_ = std::move(planner);
  loaded_at_ = loaded_at;
}

// Compares stamps for equality, not age, so a dataset with an earlier stamp is loaded too. The
// inner block frees the mutex before Reload, which locks it again; holding it there would
// deadlock.
std::shared_ptr<const Network> NetworkHolder::Fresh(db::Connection& conn) {
  const std::string loaded_at = store::DatasetLoadedAt(conn);
  {
    std::lock_guard lock(mu_);
    if (loaded_at_ == loaded_at) return network_;
  }
  Reload(conn);
  return Current();
}

// Fresh is called for its effect; its network is not needed here, since the planner was built on
// it.
std::shared_ptr<const RoutePlanner> NetworkHolder::FreshPlanner(db::Connection& conn) {
  Fresh(conn);
  return Planner();
}

void WriteDataset(db::Connection& conn, const Dataset& ds, const std::string& loaded_at) {
  store::ReplaceTables(conn, DatasetToTables(ds), loaded_at);
}

int RunLoadReference(const std::vector<std::string>& args) {
  // args[0] is the command's own name, so the directory is args[1]. Exit code 2 stands for wrong
  // usage, 1 for data that cannot be loaded.
  std::filesystem::path dir = args.size() > 1 ? std::filesystem::path(args[1])
                                              : std::filesystem::path(HALOVARDE_REFERENCE_DATA_DIR);
  if (args.size() > 2) {
    std::cerr << "usage: halovarde-service load-reference [DIR]\n";
    return 2;
  }
  ReadReport report;
  Dataset ds;
  try {
    ds = ReadDatasetDir(dir, &report);
  } catch (const DatasetError& e) {
    std::cerr << "load-reference: " << e.what() << "\n";
    return 1;
  }
  for (const auto& w : report.warnings) std::cerr << "attention : " << w << "\n";
  if (ds.waterways.empty()) {
    std::cerr << "load-reference: aucune voie navigable dans " << dir << " ; rien n'est remplacé\n";
    return 1;
  }
  // Built before the database is opened: if this throws, no table has been touched. It also
  // supplies the node count printed at the end.
  const Network check(ds);
  const Settings settings = LoadSettingsFromEnvironment();
  auto database = db::OpenAndMigrate(settings);
  auto conn = database->Acquire();
  db::Transaction tx(*conn, true);
  WriteDataset(*conn, ds, NowIso());
  tx.Commit();
  std::printf("référentiel « %s » (%s) chargé : %zu voies, %zu écluses, %zu ponts, %zu ports et quais, "
              "%zu stations, %zu codes SH, %zu matières ADN, %zu types de bateaux, %zu LOCODE ; "
              "réseau de %zu nœuds. Le service en marche le prend à sa prochaine lecture du référentiel.\n",
              ds.name.c_str(), ds.version.c_str(), ds.waterways.size(), ds.locks.size(), ds.bridges.size(),
              ds.ports.size(), ds.stations.size(), ds.hs_codes.size(), ds.adn.size(), ds.ship_types.size(),
              ds.locodes.size(), check.nodes().size());
  return 0;
}

}  // namespace halovarde::reference
