// halovarde-reference-tool: build-time and test helper for the waterway reference.
//   sql DIR                      the dataset of DIR as the SQL of the demo migration
//   sql-gates DIR                its lock gates as the SQL of the demo gates' migration
//   check DIR                    reads DIR, builds the network, prints counts and warnings
//   grid ROWS COLS SEED          a generated grid as JSON (crossings, links)
//   grid-routes ROWS COLS SEED   reads "a b" crossing pairs on stdin, prints the planner's
//                                distance in metres for each ("inf" when unreachable) and
//                                the time spent routing on stderr
#include "reference/dataset_reader.h"
#include "reference/grid_dataset.h"
#include "reference/network.h"
#include "reference/route_planner.h"
#include "reference/sql_export.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

using namespace halovarde::reference;

namespace {

int Usage() {
  std::cerr << "usage: halovarde-reference-tool sql DIR | sql-gates DIR | check DIR | grid ROWS COLS SEED | "
               "grid-routes ROWS COLS SEED\n";
  return 2;
}

GridSpec GridFromArguments(char** argv) {
  GridSpec shape;
  shape.rows = std::stoi(argv[2]);
  shape.cols = std::stoi(argv[3]);
  shape.seed = static_cast<std::uint32_t>(std::stoul(argv[4]));
  return shape;
}

int Sql(const char* dir) {
  const Dataset ds = ReadDatasetDir(dir);
  std::cout << "-- Demo waterway reference, generated from service/reference/data by\n"
               "-- `halovarde-reference-tool sql service/reference/data`; do not edit by hand.\n"
            << TablesToSql(SelectTables(DatasetToTables(ds), {kLockGatesTable}, false));
  return 0;
}

int SqlGates(const char* dir) {
  const Dataset ds = ReadDatasetDir(dir);
  std::cout << "-- Demo lock gates, generated from service/reference/data by\n"
               "-- `halovarde-reference-tool sql-gates service/reference/data`; do not edit by hand.\n"
            << TablesToSql(SelectTables(DatasetToTables(ds), {kLockGatesTable}, true));
  return 0;
}

int Check(const char* dir) {
  ReadReport report;
  Dataset ds = ReadDatasetDir(dir, &report);
  for (const auto& w : report.warnings) std::cerr << "attention : " << w << "\n";
  const auto net = std::make_shared<const Network>(std::move(ds));
  const Dataset& d = net->dataset();
  std::printf("%zu voies, %zu écluses, %zu ponts, %zu ports, %zu stations\n", d.waterways.size(),
              d.locks.size(), d.bridges.size(), d.ports.size(), d.stations.size());
  std::printf("%zu codes SH, %zu ADN, %zu types de bateaux, %zu LOCODE\n", d.hs_codes.size(),
              d.adn.size(), d.ship_types.size(), d.locodes.size());
  const auto tree = net->graph().ShortestPaths({{0, 0}}, {});
  std::size_t reached = 0;
  for (double x : tree.distance) reached += x != kUnreachable;
  std::printf("graphe : %zu nœuds, %zu arêtes, %zu atteints depuis le premier nœud\n",
              net->nodes().size(), net->edges().size(), reached);
  for (std::size_t i = 0; i < d.locks.size(); ++i)
    if (net->NodeOfLock(static_cast<int>(i)) < 0) std::printf("écluse hors réseau : %s\n", d.locks[i].name.c_str());
  return 0;
}

int GridJson(char** argv) {
  const Grid g = MakeGrid(GridFromArguments(argv));
  std::printf("{\"crossings\":[");
  for (std::size_t i = 0; i < g.crossings.size(); ++i)
    std::printf("%s[%.17g,%.17g]", i ? "," : "", g.crossings[i].lon, g.crossings[i].lat);
  std::printf("],\"links\":[");
  for (std::size_t i = 0; i < g.links.size(); ++i)
    std::printf("%s[%d,%d]", i ? "," : "", g.links[i].first, g.links[i].second);
  std::printf("]}\n");
  return 0;
}

int GridRoutes(char** argv) {
  Grid g = MakeGrid(GridFromArguments(argv));
  const auto build_start = std::chrono::steady_clock::now();
  auto net = std::make_shared<const Network>(std::move(g.dataset));
  const auto planner = MakeGraphRoutePlanner(net);
  const double build_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - build_start).count();
  double route_s = 0;
  int a = 0, b = 0;
  while (std::cin >> a >> b) {
    RouteRequest req;
    req.waypoints = {{g.crossings.at(a), "", ""}, {g.crossings.at(b), "", ""}};
    req.max_snap_m = 1;
    const auto t0 = std::chrono::steady_clock::now();
    const RouteResult r = planner->Plan(req);
    route_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.ok)
      std::printf("%.6f\n", r.distance_km * 1000);
    else
      std::printf("inf\n");
  }
  std::fprintf(stderr, "edges %zu build_s %.6f route_s %.6f\n", net->edges().size(), build_s, route_s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  try {
    if (cmd == "sql" && argc == 3) return Sql(argv[2]);
    if (cmd == "sql-gates" && argc == 3) return SqlGates(argv[2]);
    if (cmd == "check" && argc == 3) return Check(argv[2]);
    if (cmd == "grid" && argc == 5) return GridJson(argv);
    if (cmd == "grid-routes" && argc == 5) return GridRoutes(argv);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return Usage();
}
