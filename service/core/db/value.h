// Values bound to and read from SQL statements, the same for every database driver.
#pragma once
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace halovarde {
class JsonWriter;
}

namespace halovarde::db {

struct Null {
  bool operator==(const Null&) const = default;
};

// A bound parameter or a column value. Booleans are read back as bool on both engines.
class Value {
 public:
  using Storage = std::variant<Null, bool, std::int64_t, double, std::string>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(std::int64_t{i}) {}
  Value(std::int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  template <typename T>
  Value(const std::optional<T>& o) {
    if (o) *this = Value(*o);
  }

  bool IsNull() const { return std::holds_alternative<Null>(v_); }
  const Storage& storage() const { return v_; }

  // Conversions tolerate the engines' differences (SQLite integers for booleans, etc.).
  std::int64_t AsInt() const;
  double AsDouble() const;
  bool AsBool() const;
  std::string AsString() const;  // empty for null
  std::optional<std::string> AsOptString() const;

  boost::json::value ToJson() const;
  // Writes what ToJson gives, without building it.
  void WriteJson(JsonWriter& w) const;
  // JSON scalars only; arrays and objects are stored as their serialised text.
  static Value FromJson(const boost::json::value& v);

 private:
  Storage v_;
};

using Params = std::vector<Value>;

// The column names of one statement's result, with their positions resolved once for all its
// rows (a look-up by name costs a hash, not a walk along the names). Immutable.
class Columns {
 public:
  explicit Columns(std::vector<std::string> names);
  Columns(const Columns&) = delete;
  Columns& operator=(const Columns&) = delete;
  const std::vector<std::string>& names() const { return names_; }
  // The first column of that name, or nothing.
  std::optional<std::size_t> Find(std::string_view name) const;

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string_view, std::size_t> positions_;
};

// A result row: its values, and the columns it shares with every row of the same result.
class Row {
 public:
  Row(std::shared_ptr<const Columns> columns, std::vector<Value> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}
  const Value& operator[](std::size_t i) const { return values_.at(i); }
  // Throws std::out_of_range when the column is absent.
  const Value& operator[](std::string_view column) const;
  std::size_t size() const { return values_.size(); }
  const std::vector<std::string>& columns() const { return columns_->names(); }
  // Shared by every row of the same result: positions resolved against it hold for them all.
  const std::shared_ptr<const Columns>& shape() const { return columns_; }
  boost::json::object ToJson() const;

 private:
  std::shared_ptr<const Columns> columns_;
  std::vector<Value> values_;
};

struct Result {
  std::vector<Row> rows;
  std::int64_t affected = 0;
  bool empty() const { return rows.empty(); }
};

}  // namespace halovarde::db
