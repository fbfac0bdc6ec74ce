// The reference tables' searches behind the read endpoints: each a named statement with bound
// parameters, answering typed rows. Search texts are matched folded (FoldForSearch) with LIKE,
// wildcards escaped; rows that start with the text come first. The network's geometry is not
// read by the handlers: reference_service builds the network from the whole tables.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "reference/sql_export.h"

namespace halovarde::reference::store {

using OptText = std::optional<std::string>;

struct PortRow {
  std::string name, kind;
  OptText waterway_name, country, locode, isrs, source_label;
  double latitude = 0, longitude = 0;
};

struct LockRow {
  std::string id, name;
  OptText waterway_name, isrs;
  double latitude = 0, longitude = 0;
  std::optional<double> pk_km;
};

struct HsCodeRow {
  std::string code, name_fr;
  OptText nst_code;
};

struct AdnRow {
  std::string code, un_number, proper_shipping_name_fr;
  OptText hazard_class, packing_group, notes;
  std::int64_t hazard_cones = 0;
};

struct ShipTypeRow {
  std::string code, name_fr;
  OptText name_en, name_nl, name_de;
};

// A port, berth or lock with an ISRS code.
struct IsrsRow {
  std::string isrs, name;
  OptText commune, waterway_name;
};

struct BerthRow {
  std::string isrs, name;
};

struct LocodeRow {
  std::string code, name, country;
};

// Ports and berths whose name contains `search`, at most `limit`.
std::vector<PortRow> SearchPorts(db::Connection& conn, const std::string& search, int limit);
// Locks whose name contains `search`; an empty search answers the first locks by name.
std::vector<LockRow> SearchLocks(db::Connection& conn, const std::string& search, int limit);
// Goods codes whose text contains `search`; codes starting with it first, then the file's order.
std::vector<HsCodeRow> SearchHsCodes(db::Connection& conn, const std::string& search, int limit);
// Dangerous goods whose text contains `search`; UN numbers starting with it first.
std::vector<AdnRow> SearchAdn(db::Connection& conn, const std::string& search, int limit);
// Every inland ship type, in the file's order.
std::vector<ShipTypeRow> ShipTypes(db::Connection& conn);
// Ports, berths and locks with an ISRS code whose name contains `search`, in `country` when it
// is not empty (an upper-case country code), by name.
std::vector<IsrsRow> SearchIsrs(db::Connection& conn, const std::string& search, const std::string& country,
                                int limit);
// Ports and berths with an ISRS code whose name contains `search`; berths first.
std::vector<BerthRow> SearchBerths(db::Connection& conn, const std::string& search, int limit);
// The UN/LOCODE entry of an upper-case code, or nothing.
std::optional<LocodeRow> FindLocode(db::Connection& conn, const std::string& code);

// `loaded_at` of the dataset in the tables ("-" when the tables hold none).
std::string DatasetLoadedAt(db::Connection& conn);
// Fills each table's rows from the database, in `seq` order; the tables and their columns are
// the fixed list of ReferenceTables().
void ReadTables(db::Connection& conn, std::vector<TableRows>& tables);
// Replaces the content of every table with `tables` (children emptied first) and stamps the
// dataset with `loaded_at`, in the caller's transaction.
void ReplaceTables(db::Connection& conn, const std::vector<TableRows>& tables, const std::string& loaded_at);

}  // namespace halovarde::reference::store
