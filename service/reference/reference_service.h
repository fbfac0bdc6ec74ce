// The reference network inside the service: loaded from the reference tables at start and
// replaced whole by Reload, so readers keep the network they took for as long as they use it.
// Other subsystems ask the NetworkHolder they are given for the planner and the look-ups; they
// never read the reference tables' geometry themselves.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "reference/network.h"
#include "reference/route_planner.h"

namespace halovarde::reference {

// The network and planner in force for one App: loaded from the reference tables at start and
// replaced whole by Reload. The reference module owns it; the subsystems that plan or look up
// (voyages) receive it at wiring. Thread-safe.
class NetworkHolder {
 public:
  NetworkHolder();
  NetworkHolder(const NetworkHolder&) = delete;
  NetworkHolder& operator=(const NetworkHolder&) = delete;

  // The network and planner now in force (an empty network before the first load).
  std::shared_ptr<const Network> Current() const;
  std::shared_ptr<const RoutePlanner> Planner() const;

  // Rebuilds the network from the reference tables and puts it in force.
  void Reload(db::Connection& conn);

  // Reloads when the tables hold another dataset than the one in force (another process ran
  // load-reference: its `loaded_at` differs), then answers the network. One small query.
  std::shared_ptr<const Network> Fresh(db::Connection& conn);
  std::shared_ptr<const RoutePlanner> FreshPlanner(db::Connection& conn);

 private:
  mutable std::mutex mu_;
  std::shared_ptr<const Network> network_;
  std::shared_ptr<const RoutePlanner> planner_;
  std::string loaded_at_;  // ref_dataset.loaded_at of the network in force
};

// Replaces the content of the reference tables with a dataset, in the caller's transaction.
void WriteDataset(db::Connection& conn, const Dataset& ds, const std::string& loaded_at);

// `halovarde-service load-reference [DIR]`: reads DIR (default: the demo dataset of the
// source tree), checks it builds a network, and replaces the reference tables in one
// transaction. Prints what it read and any record it skipped. Returns the exit code.
int RunLoadReference(const std::vector<std::string>& args);

}  // namespace halovarde::reference
