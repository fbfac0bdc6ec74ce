/*
 * Builds the SQL text and its bound values side by side: each Set appends one column and one
 * value, so the n-th placeholder meets the n-th value. Missing columns or conditions are reported
 * only when Sql() is called, as std::logic_error. Sql() changes nothing and writes the text anew
 * at each call.
 */
#include "core/db/statements.h"

#include <algorithm>
#include <stdexcept>

namespace halovarde::db {
namespace {

// The suffix follows every part, the last included: {a, b} with ", " and " = ?" gives "a = ?, b =
// ?".
std::string Joined(const std::vector<std::string>& parts, std::string_view separator, std::string_view suffix = "") {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
    out += suffix;
  }
  return out;
}

std::string Marks(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

}  // namespace

std::string InsertSql(std::string_view table, const std::vector<std::string>& columns) {
  return "INSERT INTO " + std::string(table) + " (" + Joined(columns, ", ") + ") VALUES (" + Marks(columns.size()) +
         ")";
}

Insert& Insert::Set(std::string column, Value value) {
  columns_.push_back(std::move(column));
  values_.push_back(std::move(value));
  return *this;
}

Insert& Insert::OnConflictDoNothing(std::vector<std::string> keys) {
  on_conflict_ = OnConflict::kNothing;
  keys_ = std::move(keys);
  return *this;
}

Insert& Insert::OnConflictUpdate(std::vector<std::string> keys, std::vector<std::string> columns) {
  // PostgreSQL demands a conflict target for DO UPDATE, while DO NOTHING may go without one.
  if (keys.empty()) throw std::logic_error("an upsert names its key");
  on_conflict_ = OnConflict::kUpdate;
  keys_ = std::move(keys);
  update_columns_ = std::move(columns);
  return *this;
}

std::string Insert::Sql() const {
  if (columns_.empty()) throw std::logic_error("an INSERT sets at least one column");
  std::string sql = InsertSql(table_, columns_);
  if (on_conflict_ == OnConflict::kFail) return sql;
  sql += " ON CONFLICT";
  if (!keys_.empty()) sql += " (" + Joined(keys_, ", ") + ")";
  if (on_conflict_ == OnConflict::kNothing) return sql + " DO NOTHING";
  std::vector<std::string> updated = update_columns_;
  // With id, name and size set and id as the key, name and size are updated: "name =
  // excluded.name, size = excluded.size", where `excluded` is the row that could not be inserted.
  if (updated.empty())
    for (const auto& c : columns_)
      if (std::find(keys_.begin(), keys_.end(), c) == keys_.end()) updated.push_back(c);
  // Every set column is a key, so nothing is left to change, and an empty SET list would not
  // parse.
  if (updated.empty()) return sql + " DO NOTHING";
  std::vector<std::string> sets;
  for (const auto& c : updated) sets.push_back(c + " = excluded." + c);
  return sql + " DO UPDATE SET " + Joined(sets, ", ");
}

Update& Update::Set(std::string column, Value value) {
  columns_.push_back(std::move(column));
  values_.push_back(std::move(value));
  return *this;
}

// Conditions are joined with AND as they stand, so one that contains OR must bring its own
// parentheses.
Update& Update::Where(std::string condition, Params params) {
  conditions_.push_back(std::move(condition));
  for (auto& p : params) condition_values_.push_back(std::move(p));
  return *this;
}

std::string Update::Sql() const {
  if (columns_.empty()) throw std::logic_error("an UPDATE sets at least one column");
  if (conditions_.empty()) throw std::logic_error("an UPDATE names the rows it changes");
  return "UPDATE " + table_ + " SET " + Joined(columns_, ", ", " = ?") + " WHERE " + Joined(conditions_, " AND ");
}

Params Update::params() const {
  // SET placeholders precede those of WHERE in the text, so the values follow that order even if
  // Where was called before Set.
  Params out = values_;
  out.insert(out.end(), condition_values_.begin(), condition_values_.end());
  return out;
}

}  // namespace halovarde::db
