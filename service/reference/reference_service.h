// The reference network inside the service: loaded from the reference tables when the routes
// are registered (service start) and replaced whole by Reload, so readers keep the network
// they took for as long as they use it. Other subsystems ask here for the planner and the
// look-ups; they never read the reference tables' geometry themselves.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "reference/network.h"
#include "reference/route_planner.h"

namespace halovarde::reference {

// The network and planner now in force (an empty network before the first load). Thread-safe.
std::shared_ptr<const Network> CurrentNetwork();
std::shared_ptr<const RoutePlanner> CurrentPlanner();

// Rebuilds the network from the reference tables and puts it in force.
void ReloadNetwork(db::Connection& conn);

// Reloads when the tables hold another dataset than the one in force (another process ran
// load-reference: its `loaded_at` differs), then answers the network. One small query.
std::shared_ptr<const Network> FreshNetwork(db::Connection& conn);
std::shared_ptr<const RoutePlanner> FreshPlanner(db::Connection& conn);

// Replaces the content of the reference tables with a dataset, in the caller's transaction.
void WriteDataset(db::Connection& conn, const Dataset& ds, const std::string& loaded_at);

// `halovarde-service load-reference [DIR]`: reads DIR (default: the demo dataset of the
// source tree), checks it builds a network, and replaces the reference tables in one
// transaction. Prints what it read and any record it skipped. Returns the exit code.
int RunLoadReference(const std::vector<std::string>& args);

}  // namespace halovarde::reference
