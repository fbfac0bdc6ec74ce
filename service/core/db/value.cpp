/*
 * Converts a stored database value to C++ scalars, text or JSON, and finds a row's values by
 * column name. Each conversion dispatches on the alternative the variant holds, so asking for
 * another type converts instead of throwing, and null becomes zero, false or empty text. Name
 * look-ups go from Row to the Columns object its result shares, which yields an index into the
 * row's own values.
 */
#include "core/db/value.h"

#include <boost/json.hpp>

#include "core/json_writer.h"

#include <charconv>
#include <stdexcept>

namespace halovarde::db {
namespace json = boost::json;

std::int64_t Value::AsInt() const {
  return std::visit(
      [](const auto& x) -> std::int64_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Null>) return 0;
        else if constexpr (std::is_same_v<T, std::string>) {
          std::int64_t out = 0;
          // Parsing stops at the first character that is not part of the number, and failure
          // leaves out at 0: "12abc" gives 12, "abc" gives 0.
          std::from_chars(x.data(), x.data() + x.size(), out);
          return out;
        } else return static_cast<std::int64_t>(x);
      },
      v_);
}

double Value::AsDouble() const {
  return std::visit(
      [](const auto& x) -> double {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Null>) return 0;
        else if constexpr (std::is_same_v<T, std::string>) return std::strtod(x.c_str(), nullptr);
        else return static_cast<double>(x);
      },
      v_);
}

bool Value::AsBool() const {
  // Text is true for these three spellings only; other types go through AsInt, where null counts
  // as 0 and so as false.
  if (auto* s = std::get_if<std::string>(&v_)) return *s == "t" || *s == "true" || *s == "1";
  return AsInt() != 0;
}

std::string Value::AsString() const {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Null>) return {};
        else if constexpr (std::is_same_v<T, std::string>) return x;
        else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
        else if constexpr (std::is_same_v<T, double>) {
          // The shortest form that reads back to the same double needs at most 24 characters. No
          // terminator is written, so r.ptr marks the end.
          char buf[32];
          auto r = std::to_chars(buf, buf + sizeof buf, x);
          return std::string(buf, r.ptr);
        }
        else return std::to_string(x);
      },
      v_);
}

std::optional<std::string> Value::AsOptString() const {
  if (IsNull()) return std::nullopt;
  return AsString();
}

json::value Value::ToJson() const {
  return std::visit(
      [](const auto& x) -> json::value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Null>) return nullptr;
        else return json::value(x);
      },
      v_);
}

// The last branch takes strings, the one alternative left; a type added to Storage needs its own
// branch before it.
void Value::WriteJson(JsonWriter& w) const {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Null>) w.Null();
        else if constexpr (std::is_same_v<T, bool>) w.Bool(x);
        else if constexpr (std::is_same_v<T, std::int64_t>) w.Int(x);
        else if constexpr (std::is_same_v<T, double>) w.Double(x);
        else w.String(x);
      },
      v_);
}

Value Value::FromJson(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null: return Value();
    case json::kind::bool_: return Value(v.get_bool());
    case json::kind::int64: return Value(v.get_int64());
    case json::kind::uint64: return Value(static_cast<std::int64_t>(v.get_uint64()));
    case json::kind::double_: return Value(v.get_double());
    case json::kind::string: return Value(std::string(v.get_string()));
    // Reading such a value back with ToJson gives a JSON string, not the array or object.
    default: return Value(json::serialize(v));
  }
}

Columns::Columns(std::vector<std::string> names) : names_(std::move(names)) {
  positions_.reserve(names_.size());
  // The keys are views into the strings of names_, so names_ must not change once this map is
  // filled.
  for (std::size_t i = 0; i < names_.size(); ++i) positions_.emplace(names_[i], i);  // the first one wins
}

std::optional<std::size_t> Columns::Find(std::string_view name) const {
  auto it = positions_.find(name);
  if (it == positions_.end()) return std::nullopt;
  return it->second;
}

const Value& Row::operator[](std::string_view column) const {
  // The index comes from the column names, so values_ must hold one entry per name, in the same
  // order.
  if (auto i = columns_->Find(column)) return values_[*i];
  throw std::out_of_range("no column " + std::string(column));
}

json::object Row::ToJson() const {
  json::object out(values_.size());
  for (std::size_t i = 0; i < values_.size(); ++i) out[columns_->names()[i]] = values_[i].ToJson();
  return out;
}

}  // namespace halovarde::db
