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

namespace halovarde::reference {
namespace {

std::string LoadedAt(db::Connection& conn) {
  auto rows = conn.Query("SELECT loaded_at FROM ref_dataset").rows;
  return rows.empty() ? std::string("-") : rows[0]["loaded_at"].AsString();
}

Cell ToCell(const db::Value& v) {
  return std::visit(
      [](const auto& x) -> Cell {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, db::Null>)
          return std::monostate{};
        else
          return x;
      },
      v.storage());
}

db::Value ToValue(const Cell& c) {
  return std::visit(
      [](const auto& x) -> db::Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return db::Value();
        else
          return db::Value(x);
      },
      c);
}

}  // namespace

NetworkHolder::NetworkHolder()
    : network_(std::make_shared<const Network>(Dataset{})), planner_(MakeGraphRoutePlanner(network_)) {}

std::shared_ptr<const Network> NetworkHolder::Current() const {
  std::lock_guard lock(mu_);
  return network_;
}

std::shared_ptr<const RoutePlanner> NetworkHolder::Planner() const {
  std::lock_guard lock(mu_);
  return planner_;
}

void NetworkHolder::Reload(db::Connection& conn) {
  const std::string loaded_at = LoadedAt(conn);
  std::vector<TableRows> tables = ReferenceTables();
  for (TableRows& t : tables) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < t.columns.size(); ++i) sql += (i ? ", " : "") + t.columns[i];
    sql += " FROM " + t.table;
    if (t.table != "ref_dataset") sql += " ORDER BY seq";
    for (const db::Row& row : conn.Query(sql).rows) {
      std::vector<Cell> cells;
      for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(ToCell(row[i]));
      t.rows.push_back(std::move(cells));
    }
  }
  auto network = std::make_shared<const Network>(DatasetFromTables(tables));
  auto planner = std::shared_ptr<const RoutePlanner>(MakeGraphRoutePlanner(network));
  spdlog::info("waterway reference: {} waterways, {} locks, {} bridges, {} ports ({} nodes)",
               network->dataset().waterways.size(), network->dataset().locks.size(),
               network->dataset().bridges.size(), network->dataset().ports.size(), network->nodes().size());
  std::lock_guard lock(mu_);
  network_ = std::move(network);
  planner_ = std::move(planner);
  loaded_at_ = loaded_at;
}

std::shared_ptr<const Network> NetworkHolder::Fresh(db::Connection& conn) {
  const std::string loaded_at = LoadedAt(conn);
  {
    std::lock_guard lock(mu_);
    if (loaded_at_ == loaded_at) return network_;
  }
  Reload(conn);
  return Current();
}

std::shared_ptr<const RoutePlanner> NetworkHolder::FreshPlanner(db::Connection& conn) {
  Fresh(conn);
  return Planner();
}

void WriteDataset(db::Connection& conn, const Dataset& ds, const std::string& loaded_at) {
  const std::vector<TableRows> tables = DatasetToTables(ds);
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) conn.Query("DELETE FROM " + it->table);
  for (const TableRows& t : tables) {
    std::string sql = "INSERT INTO " + t.table + " (";
    std::string marks;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      sql += (i ? ", " : "") + t.columns[i];
      marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    for (const auto& row : t.rows) {
      db::Params params;
      for (const Cell& c : row) params.push_back(ToValue(c));
      conn.Query(sql, params);
    }
  }
  conn.Query("UPDATE ref_dataset SET loaded_at = ?", {loaded_at});
}

int RunLoadReference(const std::vector<std::string>& args) {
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
