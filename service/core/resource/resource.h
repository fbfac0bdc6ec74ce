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
  // The table's column when it differs from `name`, the name the API uses (bodies, answers,
  // filters, sort and error messages all speak `name`).
  std::string column;

  const std::string& Column() const { return column.empty() ? name : column; }
};

enum class Verb { kCreate, kPatch, kDelete };

// A resource whose rows belong to a row of another table (a boat's engines). Its list and create
// are served under the parent (`path`, with the parent's id as `{id}`), its items at
// Resource::path + "/{id}". Every operation answers 404 unless the parent is a live row of the
// caller's organisation; the parent is set from the path on create and never changed by a body.
struct Parent {
  std::string table;  // tenant-scoped and soft-deleted, like a resource table
  std::string field;  // this resource's field naming the parent ("boat_id")
  std::string path;   // "/api/boats/{id}/engines"
};

// What a stored row refuses to change, and the 409 it answers.
struct Frozen {
  std::vector<std::string> fields;  // names of the frozen fields; empty: the row refuses every patch
  std::string code, message;        // details: {"fields": [the frozen fields the patch changes]}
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
  std::optional<Parent> parent;
  // Optional freeze of a stored row, asked before a patch: nothing when the row may change
  // freely. A patch that sends a frozen field with another value than the stored one is refused
  // (after the body is validated); sending the stored value again is not a change. Deletion is
  // not affected.
  std::function<std::optional<Frozen>(const boost::json::object& current)> freeze;
  // Optional hook run in the request's transaction once a create, patch or deletion has passed
  // its checks, just before the row is written: may refuse by throwing ApiError or write related
  // rows. `current` is the stored row (null on create); `body` the checked body (empty for a
  // deletion). Also run for a patch that changes nothing.
  std::function<void(Context& ctx, Verb verb, const boost::json::object* current, const boost::json::object& body)>
      before_write;
  // Optional hook run in the same transaction after the write, with the row as stored (as it
  // was, for a deletion): live events of a parent, derived rows.
  std::function<void(Context& ctx, Verb verb, const boost::json::object& row)> after_write;
  // Optional completion of every row the endpoints answer (computed members appended).
  std::function<void(Context& ctx, boost::json::object& row)> present;
  // The list answers {data, total}; false: {data} only.
  bool list_total = true;

  const Field* FindField(std::string_view name) const;
};

// Which of the five endpoints Register declares (a subsystem serves the others itself).
struct Endpoints {
  bool list = true, get = true, create = true, patch = true, remove = true;
};

// Declares the endpoints on the router (list and create under the parent's path when the
// resource has a parent).
void Register(http::Router& router, std::shared_ptr<const Resource> resource, Endpoints endpoints = {});

// The operations behind them, for domain code that needs the same rules. They check the parent
// (404, before anything else) and run the hooks, but do not apply `present`, which the endpoints
// apply to what they answer. With a parent, List lists the rows of the route's `{id}` and Create
// takes the parent's id from the body.
boost::json::object List(Context& ctx, const Resource& r, const http::Request& req, std::int64_t* total);
boost::json::object Get(Context& ctx, const Resource& r, const std::string& id);  // 404 when absent
// As Get, but nothing when absent.
std::optional<boost::json::object> Find(Context& ctx, const Resource& r, const std::string& id);
boost::json::object Create(Context& ctx, const Resource& r, const boost::json::object& body);
boost::json::object Patch(Context& ctx, const Resource& r, const std::string& id, const boost::json::object& body);
void SoftDelete(Context& ctx, const Resource& r, const std::string& id);

// The body of a create or patch as the route table declares it: the writable fields (on create
// the required ones required, the parent's field left out: the path gives it). References name
// their table as the id kind.
http::Body BodyOf(const Resource& r, Verb verb);
// One field as a body declaration (required only on create).
http::BodyField Declared(const Field& f, Verb verb);

// Integers are stored as 64-bit values and read back by clients as doubles: beyond this magnitude
// neither holds them exactly, so an integer field refuses it whatever its declared limits.
inline constexpr double kMaxExactInteger = 9007199254740991.0;

// Whether a text holds control characters other than tab and line breaks: nothing a person
// types, and what a terminal or a spreadsheet would act on. Text fields refuse them.
bool HasControlCharacters(std::string_view s);

// Converts one JSON value for a field; adds a message to `errors` and returns nothing when it
// does not fit.
std::optional<db::Value> ConvertField(const Field& f, const boost::json::value& v, http::FieldErrors& errors);

}  // namespace halovarde::resource
