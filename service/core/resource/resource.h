// The declarative resource layer: one description (table, fields with types and limits,
// filters, sort, a permission per verb, the live event to push) serves the list / get / create /
// patch / soft-delete endpoints of a tenant-scoped table. Every query is scoped by the caller's
// organisation here, in one place; another organisation's id answers 404.
//
// Table convention: `id` TEXT primary key, `organization_id` TEXT, `created_at`, `updated_at`,
// `deleted_at` (soft deletion) TEXT, plus one column per field, named as the field.
#pragma once
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/db/value.h"
#include "core/http/api_error.h"
#include "core/http/router.h"

namespace halovarde::resource {

enum class FieldType {
  kText,
  kInteger,
  kNumber,
  kBoolean,
  kTimestamp,  // ISO-8601 with zone, stored normalised to UTC milliseconds
  kDate,       // YYYY-MM-DD
  kEnum,       // text among `choices`
  kJson,       // any JSON value, stored as its text
};

struct Field {
  std::string name;
  FieldType type = FieldType::kText;
  bool required = false;  // on create; a required field cannot be cleared with null
  bool writable = true;   // false: computed or set by the service
  bool filterable = false;  // exact-match list filter `?name=value`
  bool sortable = false;
  bool searchable = false;  // matched by the search text
  std::size_t max_length = 0;  // text, in characters; 0: no limit beyond the body size
  std::optional<double> min, max;
  std::vector<std::string> choices;
  std::string pattern_digits;  // e.g. "9": exactly that many digits (identifiers such as SIREN)
  // Another resource's table: the id must name a live row of the caller's organisation.
  std::string references;
  std::optional<boost::json::value> default_value;  // on create when absent
};

struct Permissions {
  std::string view, create, update, remove;
};

struct Resource {
  std::string table;
  std::string path;  // "/api/partners"; the item is path + "/{id}"
  std::vector<Field> fields;
  Permissions permissions;
  std::string default_sort = "created_at";
  bool default_descending = true;
  std::string search_param = "search";
  std::string live_event;  // e.g. "partner_changed"; empty: none
  int default_page_size = 100;
  int max_page_size = 500;
  // Optional extra rules on a create or patch body (the merged row for a patch).
  std::function<void(const boost::json::object& row, http::FieldErrors&)> validate;
  // Optional rewrite of a create or patch body before it is checked: normalising a value, or
  // clearing fields another field makes meaningless. `current` is the stored row on a patch,
  // null on create.
  std::function<void(boost::json::object& body, const boost::json::object* current)> prepare;
  // Optional extra list condition drawn from the request: appends " AND …" with `?` marks to
  // `where` and their values to `params` (column names from the description only).
  std::function<void(const http::Request& req, std::string& where, db::Params& params)> list_scope;

  const Field* FindField(std::string_view name) const;
};

// Declares the five endpoints on the router.
void Register(http::Router& router, std::shared_ptr<const Resource> resource);

// The operations behind them, for domain code that needs the same rules.
boost::json::object List(Context& ctx, const Resource& r, const http::Request& req, std::int64_t* total);
boost::json::object Get(Context& ctx, const Resource& r, const std::string& id);  // 404 when absent
// As Get, but nothing when absent.
std::optional<boost::json::object> Find(Context& ctx, const Resource& r, const std::string& id);
boost::json::object Create(Context& ctx, const Resource& r, const boost::json::object& body);
boost::json::object Patch(Context& ctx, const Resource& r, const std::string& id, const boost::json::object& body);
void SoftDelete(Context& ctx, const Resource& r, const std::string& id);

// Converts one JSON value for a field; adds a message to `errors` and returns nothing when it
// does not fit.
std::optional<db::Value> ConvertField(const Field& f, const boost::json::value& v, http::FieldErrors& errors);

}  // namespace halovarde::resource
