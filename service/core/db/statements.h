// Builders for the INSERT and UPDATE statements whose column lists are decided at run time (a
// resource's fields, the columns a body sends). Table and column names must come from fixed lists
// in the code (a resource description, a constant array), never from a request: they are written
// into the SQL as they stand. Every value is bound.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/db/database.h"
#include "core/db/value.h"

namespace halovarde::db {

// "INSERT INTO table (a, b) VALUES (?, ?)" for a statement run once per row.
std::string InsertSql(std::string_view table, const std::vector<std::string>& columns);

// One row to insert, with optional upsert on a unique key (the same text on both engines).
class Insert {
 public:
  explicit Insert(std::string table) : table_(std::move(table)) {}
  // Appends a column and its value; columns are written in the order they are set.
  Insert& Set(std::string column, Value value);
  // ON CONFLICT (keys) DO NOTHING: the row is left out when the key is taken. Empty `keys`: any
  // unique constraint.
  Insert& OnConflictDoNothing(std::vector<std::string> keys = {});
  // ON CONFLICT (keys) DO UPDATE: the taken row gets this row's values of `columns` (every set
  // column outside `keys` when empty).
  Insert& OnConflictUpdate(std::vector<std::string> keys, std::vector<std::string> columns = {});

  std::string Sql() const;
  const Params& params() const { return values_; }
  // Runs the statement; `affected` is 0 for a row left out by OnConflictDoNothing.
  Result Run(Connection& conn) const { return conn.Query(Sql(), values_); }

 private:
  enum class OnConflict { kFail, kNothing, kUpdate };
  std::string table_;
  std::vector<std::string> columns_;
  Params values_;
  OnConflict on_conflict_ = OnConflict::kFail;
  std::vector<std::string> keys_, update_columns_;
};

// An UPDATE of the columns set, on the rows the conditions select.
class Update {
 public:
  explicit Update(std::string table) : table_(std::move(table)) {}
  // Appends "column = ?" to the SET list.
  Update& Set(std::string column, Value value);
  // Appends " AND condition" to the WHERE clause; `condition` holds one `?` per value of `params`.
  Update& Where(std::string condition, Params params = {});
  // True when no column is set (nothing to run).
  bool empty() const { return columns_.empty(); }
  const std::vector<std::string>& columns() const { return columns_; }

  // "UPDATE t SET a = ?, b = ? WHERE c1 AND c2"; throws std::logic_error without a column or a
  // condition (an UPDATE of every row is never built by accident).
  std::string Sql() const;
  // The SET values, then the conditions'.
  Params params() const;
  Result Run(Connection& conn) const { return conn.Query(Sql(), params()); }

 private:
  std::string table_;
  std::vector<std::string> columns_;
  Params values_;
  std::vector<std::string> conditions_;
  Params condition_values_;
};

}  // namespace halovarde::db
