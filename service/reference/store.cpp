/*
 * Answers text searches and exact lookups over the reference tables, and moves whole tables
 * between the database and TableRows. A search turns its text into LIKE patterns, binds them with
 * the limit to a constant statement, and has Rows build one struct per result row. ReadTables and
 * ReplaceTables build their SQL from table and column names instead, converting values through
 * ToCell and ToValue. Nothing is kept between calls: all the work goes through the caller's
 * connection. Placeholders are bound by position, so a statement and the parameter list of its
 * function must change together.
 */
#include "reference/store.h"

#include "core/db/statements.h"
#include "reference/text.h"

namespace halovarde::reference::store {
namespace {

// Binds the contains pattern, the prefix pattern, then the limit. The CASE gives 0 to names
// starting with the text and 1 to the other matches, so the limit cuts the weaker matches first.
constexpr const char* kSearchPorts =
    "SELECT name, kind, waterway_name, country, locode, isrs, source_label, latitude, longitude FROM ref_ports"
    " WHERE name_search LIKE ? ESCAPE '\\'"
    " ORDER BY CASE WHEN name_search LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, name_search LIMIT ?";

constexpr const char* kFirstLocks =
    "SELECT id, name, waterway_name, isrs, latitude, longitude, pk_km FROM ref_locks ORDER BY name_search LIMIT ?";

constexpr const char* kSearchLocks =
    "SELECT id, name, waterway_name, isrs, latitude, longitude, pk_km FROM ref_locks"
    " WHERE name_search LIKE ? ESCAPE '\\'"
    " ORDER BY CASE WHEN name_search LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, name_search LIMIT ?";

// The filter looks in search_text but the ranking looks at code, so a row matched only through
// other words is still returned, after the rows whose code starts with the text.
constexpr const char* kSearchHsCodes =
    "SELECT code, nst_code, name_fr FROM ref_hs_codes WHERE search_text LIKE ? ESCAPE '\\'"
    " ORDER BY CASE WHEN code LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, seq LIMIT ?";

constexpr const char* kSearchAdn =
    "SELECT code, un_number, proper_shipping_name_fr, hazard_class, packing_group, hazard_cones, notes"
    " FROM ref_adn_entries WHERE search_text LIKE ? ESCAPE '\\'"
    " ORDER BY CASE WHEN un_number LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, seq LIMIT ?";

constexpr const char* kShipTypes =
    "SELECT code, name_fr, name_en, name_nl, name_de FROM ref_inland_ship_types ORDER BY seq";

// The two halves of the ISRS search, with and without the country filter.
constexpr const char* kSearchIsrs =
    "SELECT isrs, name, commune, waterway_name FROM ref_ports"
    " WHERE isrs IS NOT NULL AND name_search LIKE ? ESCAPE '\\'"
    " UNION ALL SELECT isrs, name, commune, waterway_name FROM ref_locks"
    " WHERE isrs IS NOT NULL AND name_search LIKE ? ESCAPE '\\'"
    " ORDER BY 2 LIMIT ?";

// Each half of the UNION ALL needs its own pattern and country, hence five placeholders. ORDER BY
// 2 sorts the combined result by its second column, name, and the limit applies to both halves
// together. A row whose country is NULL never passes the equality test.
constexpr const char* kSearchIsrsInCountry =
    "SELECT isrs, name, commune, waterway_name FROM ref_ports"
    " WHERE isrs IS NOT NULL AND name_search LIKE ? ESCAPE '\\' AND country = ?"
    " UNION ALL SELECT isrs, name, commune, waterway_name FROM ref_locks"
    " WHERE isrs IS NOT NULL AND name_search LIKE ? ESCAPE '\\' AND country = ?"
    " ORDER BY 2 LIMIT ?";

// Ranks by kind rather than by prefix, so it takes only the contains pattern and the limit.
constexpr const char* kSearchBerths =
    "SELECT isrs, name FROM ref_ports WHERE isrs IS NOT NULL AND name_search LIKE ? ESCAPE '\\'"
    " ORDER BY CASE WHEN kind = 'berth' THEN 0 ELSE 1 END, name_search LIMIT ?";

constexpr const char* kFindLocode = "SELECT code, name, country FROM ref_locodes WHERE code = ?";

// "%text%" and "text%" patterns of a folded search text, wildcards escaped.
struct LikePatterns {
  std::string contains, prefix;
  explicit LikePatterns(const std::string& search) {
    // Folding comes before escaping so that it works on the plain text, and escaping comes before
    // the outer % signs are added so that those stay wildcards. A folded text of 50% gives %50\%%
    // for contains and 50\%% for prefix. An empty folded text gives %%, which matches every
    // non-NULL value.
    const std::string folded = db::EscapeLike(FoldForSearch(search));
    contains = "%" + folded + "%";
    prefix = folded + "%";
  }
};

// Runs `sql` and turns each row into a T with `read`.
template <typename T, typename Read>
std::vector<T> Rows(db::Connection& conn, const char* sql, const db::Params& params, Read read) {
  std::vector<T> out;
  // The loop binds to a member of the temporary query result, which keeps that result alive until
  // the loop ends.
  for (const db::Row& r : conn.Query(sql, params).rows) out.push_back(read(r));
  return out;
}

constexpr const char* kLoadedAt = "SELECT loaded_at FROM ref_dataset";
constexpr const char* kStampDataset = "UPDATE ref_dataset SET loaded_at = ?";

// The table and column names below come from ReferenceTables(), never from a request.
std::string SelectAll(const TableRows& t) {
  // Columns are listed explicitly, so the cells come back in the order of t.columns, on which
  // ReadTables relies. Columns id and name give "SELECT id, name FROM", then the table.
  // ref_dataset is read without the seq ordering used for the others.
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < t.columns.size(); ++i) sql += (i ? ", " : "") + t.columns[i];
  sql += " FROM " + t.table;
  if (t.table != "ref_dataset") sql += " ORDER BY seq";
  return sql;
}

// The explicit Cell return type lets both branches share one lambda. Every non-null type held by
// db::Value must convert to a Cell alternative, or this stops compiling.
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

// The reverse of ToCell, used when inserting: an empty cell becomes a default-constructed
// db::Value.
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

// Shared by both lock statements, which must therefore select the same columns. pk_km is tested
// for NULL before conversion, so an unknown position stays distinct from kilometre 0.
LockRow ReadLock(const db::Row& r) {
  return {.id = r["id"].AsString(),
          .name = r["name"].AsString(),
          .waterway_name = r["waterway_name"].AsOptString(),
          .isrs = r["isrs"].AsOptString(),
          .latitude = r["latitude"].AsDouble(),
          .longitude = r["longitude"].AsDouble(),
          .pk_km = r["pk_km"].IsNull() ? std::nullopt : std::optional<double>(r["pk_km"].AsDouble())};
}

}  // namespace

std::vector<PortRow> SearchPorts(db::Connection& conn, const std::string& search, int limit) {
  const LikePatterns like(search);
  return Rows<PortRow>(conn, kSearchPorts, {like.contains, like.prefix, limit}, [](const db::Row& r) {
    return PortRow{.name = r["name"].AsString(),
                   .kind = r["kind"].AsString(),
                   .waterway_name = r["waterway_name"].AsOptString(),
                   .country = r["country"].AsOptString(),
                   .locode = r["locode"].AsOptString(),
                   .isrs = r["isrs"].AsOptString(),
                   .source_label = r["source_label"].AsOptString(),
                   .latitude = r["latitude"].AsDouble(),
                   .longitude = r["longitude"].AsDouble()};
  });
}

std::vector<LockRow> SearchLocks(db::Connection& conn, const std::string& search, int limit) {
  // The test is on the raw text, before folding. This statement has a single placeholder, the
  // limit.
  if (search.empty()) return Rows<LockRow>(conn, kFirstLocks, {limit}, ReadLock);
  const LikePatterns like(search);
  return Rows<LockRow>(conn, kSearchLocks, {like.contains, like.prefix, limit}, ReadLock);
}

std::vector<HsCodeRow> SearchHsCodes(db::Connection& conn, const std::string& search, int limit) {
  const LikePatterns like(search);
  return Rows<HsCodeRow>(conn, kSearchHsCodes, {like.contains, like.prefix, limit}, [](const db::Row& r) {
    // Columns are fetched by name, so the SELECT order is free, but the designated initialisers
    // must follow the field order of the struct.
    return HsCodeRow{.code = r["code"].AsString(), .name_fr = r["name_fr"].AsString(),
                     .nst_code = r["nst_code"].AsOptString()};
  });
}

std::vector<AdnRow> SearchAdn(db::Connection& conn, const std::string& search, int limit) {
  const LikePatterns like(search);
  return Rows<AdnRow>(conn, kSearchAdn, {like.contains, like.prefix, limit}, [](const db::Row& r) {
    return AdnRow{.code = r["code"].AsString(),
                  .un_number = r["un_number"].AsString(),
                  .proper_shipping_name_fr = r["proper_shipping_name_fr"].AsString(),
                  .hazard_class = r["hazard_class"].AsOptString(),
                  .packing_group = r["packing_group"].AsOptString(),
                  .notes = r["notes"].AsOptString(),
                  .hazard_cones = r["hazard_cones"].AsInt()};
  });
}

std::vector<ShipTypeRow> ShipTypes(db::Connection& conn) {
  return Rows<ShipTypeRow>(conn, kShipTypes, {}, [](const db::Row& r) {
    return ShipTypeRow{.code = r["code"].AsString(),
                       .name_fr = r["name_fr"].AsString(),
                       .name_en = r["name_en"].AsOptString(),
                       .name_nl = r["name_nl"].AsOptString(),
                       .name_de = r["name_de"].AsOptString()};
  });
}

std::vector<IsrsRow> SearchIsrs(db::Connection& conn, const std::string& search, const std::string& country,
                                int limit) {
  const LikePatterns like(search);
  // The parameter list and the statement chosen below depend on the same country test and must
  // agree: three values without a country, five with one.
  const db::Params params = country.empty() ? db::Params{like.contains, like.contains, limit}
                                            : db::Params{like.contains, country, like.contains, country, limit};
  return Rows<IsrsRow>(conn, country.empty() ? kSearchIsrs : kSearchIsrsInCountry, params, [](const db::Row& r) {
    return IsrsRow{.isrs = r["isrs"].AsString(),
                   .name = r["name"].AsString(),
                   .commune = r["commune"].AsOptString(),
                   .waterway_name = r["waterway_name"].AsOptString()};
  });
}

std::vector<BerthRow> SearchBerths(db::Connection& conn, const std::string& search, int limit) {
  const LikePatterns like(search);
  return Rows<BerthRow>(conn, kSearchBerths, {like.contains, limit}, [](const db::Row& r) {
    return BerthRow{.isrs = r["isrs"].AsString(), .name = r["name"].AsString()};
  });
}

std::optional<LocodeRow> FindLocode(db::Connection& conn, const std::string& code) {
  // The comparison is exact, with no folding, so the caller must supply the code in its stored
  // form.
  auto rows = conn.Query(kFindLocode, {code}).rows;
  if (rows.empty()) return std::nullopt;
  return LocodeRow{.code = rows[0]["code"].AsString(), .name = rows[0]["name"].AsString(),
                   .country = rows[0]["country"].AsString()};
}

std::string DatasetLoadedAt(db::Connection& conn) {
  auto rows = conn.Query(kLoadedAt).rows;
  return rows.empty() ? std::string("-") : rows[0]["loaded_at"].AsString();
}

void ReadTables(db::Connection& conn, std::vector<TableRows>& tables) {
  for (TableRows& t : tables) {
    for (const db::Row& row : conn.Query(SelectAll(t)).rows) {
      std::vector<Cell> cells;
      // Cells are appended by position to match t.columns. Rows already present in t are kept, so
      // tables should arrive with empty rows.
      for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(ToCell(row[i]));
      t.rows.push_back(std::move(cells));
    }
  }
}

void ReplaceTables(db::Connection& conn, const std::vector<TableRows>& tables, const std::string& loaded_at) {
  // Tables arrive parents first, so deleting in reverse removes referencing rows before the rows
  // they point to. All tables are emptied before the first insert, which then runs in forward
  // order.
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) conn.Query("DELETE FROM " + it->table);
  for (const TableRows& t : tables) {
    // One statement serves all rows of the table, so each row needs one cell per column, in the
    // order of t.columns.
    const std::string sql = db::InsertSql(t.table, t.columns);
    for (const auto& row : t.rows) {
      db::Params params;
      for (const Cell& c : row) params.push_back(ToValue(c));
      conn.Query(sql, params);
    }
  }
  // Runs last because it is an UPDATE: it stamps only rows already in ref_dataset, and would
  // change nothing while that table is empty.
  conn.Query(kStampDataset, {loaded_at});
}

}  // namespace halovarde::reference::store
