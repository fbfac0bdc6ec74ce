/*
 * Serves list, read, create, change and soft delete for any table that a Resource describes.
 * Register adds the routes, whose handlers call List or ListText, Get, Create, Patch and
 * SoftDelete. These take table and column names from the description, bind the client's values as
 * parameters, and work on live rows of the caller's organisation. A create or patch runs in a
 * fixed order: prepare, conversion, validate, before_write, the statement, the live event, a fresh
 * read and after_write. Field errors are gathered in a FieldErrors and thrown together at set
 * points, before anything is written.
 */
#include "core/resource/resource.h"

#include <boost/json.hpp>

#include <cmath>

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/statements.h"
#include "core/ids.h"
#include "core/json_writer.h"

namespace halovarde::resource {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;

// The pointer leads into `fields`, so it holds only while the Resource lives and its list is
// unchanged. An unknown name gives nullptr.
const Field* Resource::FindField(std::string_view name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

namespace {

// Columns every resource table has, answered but never written by the client.
const std::vector<std::string> kSystemColumns = {"id", "created_at", "updated_at"};

// Lets ConvertBody pass over these names instead of reporting them as unknown, so a client may
// send back a row as it received it.
bool IsSystemColumn(std::string_view name) {
  return std::find(kSystemColumns.begin(), kSystemColumns.end(), name) != kSystemColumns.end();
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" takes two bytes and
// counts as 1.
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// WriteRow reads the result by position, so this order must stay the same as kSystemColumns
// followed by `fields`; change them together.
std::string SelectList(const Resource& r) {
  std::string cols = "id, created_at, updated_at";
  for (const auto& f : r.fields) cols += ", " + (f.column.empty() ? f.name : f.column + " AS " + f.name);
  return cols;
}

// Whether `parent_id` names a live row of the caller's organisation in the parent's table.
bool ParentIsLive(Context& ctx, const Resource& r, const db::Value& parent_id) {
  // The table comes from the resource description, never from the request.
  return !parent_id.IsNull() &&
         !ctx.db()
              .Query("SELECT 1 FROM " + r.parent->table + " WHERE id = ? AND organization_id = ? AND deleted_at IS NULL",
                     {parent_id, ctx.OrgId()})
              .empty();
}

// A parent that is unknown, deleted or owned by another organisation gives the same 404, so the
// answer does not tell these cases apart.
void RequireParent(Context& ctx, const Resource& r, const db::Value& parent_id) {
  if (r.parent && !ParentIsLive(ctx, r, parent_id)) throw ApiError::NotFound();
}

// A missing or non-text id becomes a null value, which ParentIsLive refuses without a query.
db::Value ParentOf(const Resource& r, const json::object& body) {
  const auto* v = body.if_contains(r.parent->field);
  return v && v->is_string() ? db::Value(std::string(v->as_string())) : db::Value();
}

// Whether a converted value is the one the stored row answers.
bool SameAsStored(const Field& f, const db::Value& v, const json::value& stored) {
  // The comparison is made in JSON form. A kJson value is held as text, so it is parsed back
  // first.
  json::value sent = v.ToJson();
  if (f.type == FieldType::kJson && !v.IsNull()) {
    boost::system::error_code ec;
    sent = json::parse(v.AsString(), ec);
  }
  // Boost.JSON treats the integer 5 and the double 5.0 as different values, so numbers are
  // compared as doubles.
  if (sent.is_number() && stored.is_number()) return sent.to_number<double>() == stored.to_number<double>();
  return sent == stored;
}

// Sending a frozen field with its stored value is accepted; only a real change is refused. The
// names of the changed fields are collected so that one conflict reports them together. An empty
// list of frozen fields, meaning the whole row, is handled earlier by Patch.
void RefuseFrozenChanges(const Resource& r, const json::object& current,
                         const std::vector<std::pair<const Field*, db::Value>>& columns) {
  if (!r.freeze) return;
  auto frozen = r.freeze(current);
  if (!frozen) return;
  json::array changed;
  for (const auto& [f, v] : columns) {
    bool is_frozen = std::find(frozen->fields.begin(), frozen->fields.end(), f->name) != frozen->fields.end();
    const auto* stored = current.if_contains(f->name);
    // A frozen field that the current row does not show counts as changed.
    if (is_frozen && !(stored && SameAsStored(*f, v, *stored))) changed.emplace_back(f->name);
  }
  if (!changed.empty()) throw ApiError::Conflict(frozen->code, frozen->message, json::object{{"fields", changed}});
}


// Writes a row read with SelectList: the system columns, then the fields in their order, by
// position (no look-up by name).
void WriteRow(JsonWriter& w, const Resource& r, const db::Row& row) {
  w.BeginObject();
  // The index runs on through both loops, since the fields follow the system columns in the row.
  std::size_t i = 0;
  for (; i < kSystemColumns.size(); ++i) {
    w.Key(kSystemColumns[i]);
    row[i].WriteJson(w);
  }
  for (const auto& f : r.fields) {
    const auto& v = row[i++];
    w.Key(f.name);
    // JSON is stored as text and is embedded here as a value, not as a quoted string. Text that
    // does not parse is answered as null.
    if (f.type == FieldType::kJson && !v.IsNull()) {
      boost::system::error_code ec;
      auto parsed = json::parse(v.AsString(), ec);
      if (ec) w.Null();
      else w.Value(parsed);
    } else if (f.type == FieldType::kBoolean && !v.IsNull()) {
      w.Bool(v.AsBool());
    } else {
      v.WriteJson(w);
    }
  }
  w.EndObject();
}

// Builds the object by parsing what WriteRow wrote, so rows have the same form in List and in
// ListText.
json::object RowToJson(const Resource& r, const db::Row& row) {
  std::string text;
  JsonWriter w(text);
  WriteRow(w, r, row);
  return json::parse(text).as_object();
}

// A null passes, because ConvertBody has already decided whether the field may be empty. Otherwise
// the id must name a live row of the caller's organisation.
void CheckReference(Context& ctx, const Field& f, const db::Value& v, FieldErrors& errors) {
  if (f.references.empty() || v.IsNull()) return;
  // `references` comes from the resource description, never from the request.
  auto found = ctx.db().Query("SELECT 1 FROM " + f.references +
                                  " WHERE id = ? AND organization_id = ? AND deleted_at IS NULL",
                              {v, ctx.OrgId()});
  if (found.empty()) errors.Add(f.name, http::field_message::UnknownReference());
}

// Validates the body's fields; returns the columns to write, in order.
std::vector<std::pair<const Field*, db::Value>> ConvertBody(Context& ctx, const Resource& r,
                                                            const json::object& body, bool creating,
                                                            FieldErrors& errors) {
  std::vector<std::pair<const Field*, db::Value>> out;
  for (const auto& [key, value] : body) {
    const Field* f = r.FindField(key);
    if (!f) {
      // System columns, and below them fields that are not writable, are passed over without an
      // error; only names the resource does not know are reported.
      if (!IsSystemColumn(key)) errors.Add(key, http::field_message::UnknownField());
      continue;
    }
    if (!f->writable) continue;
    // An explicit null clears an optional field. On create it also keeps the default from being
    // used, because the body does contain the name.
    if (value.is_null()) {
      if (f->required) errors.Add(f->name, http::field_message::Required());
      else out.emplace_back(f, db::Value());
      continue;
    }
    // A failed conversion has already added its error, and the loop goes on so that the client
    // sees the errors of several fields at once. The returned columns are fit for writing only if
    // `errors` is empty.
    if (auto converted = ConvertField(*f, value, errors)) {
      CheckReference(ctx, *f, *converted, errors);
      out.emplace_back(f, std::move(*converted));
    }
  }
  // Only a create fills in what is missing; in a patch, an absent field keeps its stored value.
  if (creating) {
    for (const auto& f : r.fields) {
      if (!f.writable || body.contains(f.name)) continue;
      // A default takes precedence over `required`, so a required field with a default may be left
      // out. The default passes through the same conversion as a sent value.
      if (f.default_value) {
        if (auto converted = ConvertField(f, *f.default_value, errors)) out.emplace_back(&f, std::move(*converted));
      } else if (f.required) {
        errors.Add(f.name, http::field_message::Required());
      }
    }
  }
  return out;
}

// The checks stop at the first failure, so a field gets at most one error here. The text is kept
// as sent, without trimming.
std::optional<db::Value> ConvertText(const Field& f, const json::value& v, FieldErrors& errors) {
  if (!v.is_string()) {
    errors.Add(f.name, http::field_message::NotText());
    return std::nullopt;
  }
  std::string s(v.as_string());
  // A required text made only of white space counts as missing; an optional one may be empty.
  if (f.required && s.find_first_not_of(" \t\r\n") == std::string::npos) {
    errors.Add(f.name, http::field_message::Required());
    return std::nullopt;
  }
  // A max_length of 0 means no limit. The length is in code points, so accented letters count
  // once.
  if (f.max_length && Utf8Length(s) > f.max_length) {
    errors.Add(f.name, http::field_message::TooLong(f.max_length));
    return std::nullopt;
  }
  if (HasControlCharacters(s)) {
    errors.Add(f.name, http::field_message::ControlCharacters());
    return std::nullopt;
  }
  if (!f.pattern_digits.empty()) {
    // pattern_digits holds a count written as text: "14" asks for exactly 14 digits. It must be a
    // number, since std::stoul throws on anything else.
    std::size_t n = std::stoul(f.pattern_digits);
    if (s.size() != n || s.find_first_not_of("0123456789") != std::string::npos) {
      errors.Add(f.name, http::field_message::Digits(n));
      return std::nullopt;
    }
  }
  if (f.type == FieldType::kEnum && std::find(f.choices.begin(), f.choices.end(), s) == f.choices.end()) {
    errors.Add(f.name, http::field_message::NotAllowed());
    return std::nullopt;
  }
  return db::Value(std::move(s));
}

std::optional<db::Value> ConvertNumber(const Field& f, const json::value& v, FieldErrors& errors) {
  const bool integer = f.type == FieldType::kInteger;
  if (!v.is_number()) {
    errors.Add(f.name, http::field_message::NotNumber(integer));
    return std::nullopt;
  }
  double d = v.to_number<double>();
  // A whole number written as 3.0 is accepted for an integer field; 3.5 is refused.
  if (!std::isfinite(d) || (integer && std::floor(d) != d)) {
    errors.Add(f.name, http::field_message::NotNumber(integer));
    return std::nullopt;
  }
  // An integer converts only inside the range it is stored and answered in.
  std::optional<double> min = f.min, max = f.max;
  if (integer) {
    // A field's own limits can only narrow the range: a max of 100 stays 100, while a missing one
    // becomes kMaxExactInteger. This has to come before the cast to int64 below.
    min = std::max(min.value_or(-kMaxExactInteger), -kMaxExactInteger);
    max = std::min(max.value_or(kMaxExactInteger), kMaxExactInteger);
  }
  if (min && d < *min) {
    errors.Add(f.name, http::field_message::AtLeast(*min));
    return std::nullopt;
  }
  if (max && d > *max) {
    errors.Add(f.name, http::field_message::AtMost(*max));
    return std::nullopt;
  }
  if (f.type == FieldType::kInteger) return db::Value(static_cast<std::int64_t>(d));
  return db::Value(d);
}

}  // namespace

// Shared by request bodies, default values and list filters. ConvertBody deals with null before
// calling it, so the typed cases here refuse a null as a wrong type.
std::optional<db::Value> ConvertField(const Field& f, const json::value& v, FieldErrors& errors) {
  switch (f.type) {
    case FieldType::kText:
    case FieldType::kEnum: return ConvertText(f, v, errors);
    case FieldType::kInteger:
    case FieldType::kNumber: return ConvertNumber(f, v, errors);
    case FieldType::kBoolean:
      if (!v.is_bool()) {
        errors.Add(f.name, http::field_message::NotBoolean());
        return std::nullopt;
      }
      return db::Value(v.as_bool());
    case FieldType::kTimestamp: {
      auto t = v.is_string() ? ParseIso(v.as_string()) : std::nullopt;
      // The length test refuses a date without a time, such as "2024-05-01", which is 10
      // characters. as_string is reached only when `t` is set, so the value is known to be a
      // string.
      if (!t || v.as_string().size() <= 10) {
        errors.Add(f.name, http::field_message::BadDateTime());
        return std::nullopt;
      }
      // Stores the text that FormatIso makes from the parsed time, not the client's own spelling.
      return db::Value(FormatIso(*t));
    }
    case FieldType::kDate: {
      // Exactly 10 characters are required, so "2024-05-01T10:00" is refused here even where
      // ParseIso would take it.
      if (!v.is_string() || v.as_string().size() != 10 || !ParseIso(v.as_string())) {
        errors.Add(f.name, http::field_message::BadDate());
        return std::nullopt;
      }
      return db::Value(std::string(v.as_string()));
    }
    case FieldType::kJson: return db::Value(json::serialize(v));
  }
  return std::nullopt;
}

namespace {

// The statements of a list page: the WHERE clause (with the caller's organisation, the filters,
// the parent and the search text) and its parameters, then ORDER BY … LIMIT … OFFSET ….
struct ListStatements {
  // `where` and `params` serve both the page query and the count; `order` is kept apart because
  // the count must not be cut to one page.
  std::string where;
  db::Params params;
  std::string order;
};

ListStatements PlanList(Context& ctx, const Resource& r, const http::Request& req) {
  // Checked first, so a list under an unknown parent answers 404 and not an empty page.
  if (r.parent) RequireParent(ctx, r, req.Param("id"));
  // Parameters bind by position, so each clause added below must append its values in the same
  // order as its placeholders.
  std::string where = " WHERE organization_id = ? AND deleted_at IS NULL";
  db::Params params{ctx.OrgId()};
  FieldErrors errors;
  for (const auto& [key, value] : req.query) {
    const Field* f = r.FindField(key);
    // Other query names, such as page and sort, come through the same map, so a name that is not a
    // filter is ignored and not reported.
    if (!f || !f->filterable) continue;
    json::value v = json::string(value);
    // Any text other than "true" or "1" filters on false.
    if (f->type == FieldType::kBoolean) v = value == "true" || value == "1";
    else if (f->type == FieldType::kInteger || f->type == FieldType::kNumber) {
      char* end = nullptr;
      double d = std::strtod(value.c_str(), &end);
      // Text that is not a number to its end stays a string, so ConvertField reports it: "12"
      // becomes 12.0, while "12abc" gives a field error.
      v = (*end || value.empty()) ? json::value(json::string(value)) : json::value(d);
    }
    if (auto converted = ConvertField(*f, v, errors)) {
      where += " AND " + f->Column() + " = ?";
      params.push_back(std::move(*converted));
    }
  }
  errors.ThrowIfAny();
  if (r.parent) {
    where += " AND " + r.FindField(r.parent->field)->Column() + " = ?";
    params.emplace_back(req.Param("id"));
  }
  // The hook may extend both the clause and its parameters, and must keep them in step.
  if (r.list_scope) r.list_scope(req, where, params);
  if (auto search = req.QueryParam(r.search_param)) {
    std::string text = *search;
    // Only spaces are trimmed. A search text made of spaces alone becomes empty, adds no clause
    // and leaves the list unfiltered.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    std::string clause;
    for (const auto& f : r.fields) {
      if (!f.searchable || text.empty()) continue;
      // Each searchable field adds one LIKE and one parameter of its own, so two such fields give
      // "… LIKE ? … OR … LIKE ? …" with the pattern bound twice.
      clause += (clause.empty() ? "" : " OR ") + ("LOWER(" + f.Column() + ") LIKE ? ESCAPE '\\'");
      std::string lowered = text;
      std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
      params.emplace_back("%" + db::EscapeLike(lowered) + "%");
    }
    // The parentheses are essential: AND binds tighter than OR, so without them a match on the
    // second field would skip the organisation and deleted_at conditions.
    if (!clause.empty()) where += " AND (" + clause + ")";
  }

  // Sort names come from the description only.
  std::string sort = r.default_sort;
  bool desc = r.default_descending;
  // A leading '-' asks for descending order: "-created_at" lists the newest first. A name that is
  // unknown or not sortable leaves the default column and direction in place.
  if (auto s = req.QueryParam("sort"); s && !s->empty()) {
    std::string name = (*s)[0] == '-' ? s->substr(1) : *s;
    const Field* f = r.FindField(name);
    if ((f && f->sortable) || name == "created_at" || name == "updated_at") {
      sort = f ? f->Column() : name;
      desc = (*s)[0] == '-';
    }
  }
  // Missing, non-numeric, zero and negative values give the fallback, and larger ones are cut to
  // `max`: with a fallback of 50 and a max of 200, "0" gives 50 and "5000" gives 200.
  auto int_param = [&](const char* name, int fallback, int max) {
    auto v = req.QueryParam(name);
    int n = v ? std::atoi(v->c_str()) : fallback;
    return std::clamp(n <= 0 ? fallback : n, 1, max);
  };
  int page_size = int_param("pageSize", r.default_page_size, r.max_page_size);
  int page = int_param("page", 1, 1'000'000);

  // The id as last sort key gives rows with equal sort values a fixed order, so they do not move
  // between pages. Page 3 with a size of 50 becomes LIMIT 50 OFFSET 100.
  return {std::move(where), std::move(params),
          " ORDER BY " + sort + (desc ? " DESC" : " ASC") + ", id LIMIT " + std::to_string(page_size) + " OFFSET " +
              std::to_string((page - 1) * page_size)};
}

db::Result ListPage(Context& ctx, const Resource& r, const ListStatements& list) {
  return ctx.db().Query("SELECT " + SelectList(r) + " FROM " + r.table + list.where + list.order, list.params);
}

// Counts the rows that match the filters on all pages, not just those on the current one.
std::int64_t ListTotal(Context& ctx, const Resource& r, const ListStatements& list) {
  return ctx.db().Query("SELECT COUNT(*) AS n FROM " + r.table + list.where, list.params).rows[0][0].AsInt();
}

}  // namespace

// A null `total` skips the count query.
json::object List(Context& ctx, const Resource& r, const http::Request& req, std::int64_t* total) {
  auto list = PlanList(ctx, r, req);
  auto rows = ListPage(ctx, r, list);
  json::array data;
  for (const auto& row : rows.rows) data.push_back(RowToJson(r, row));
  if (total) *total = ListTotal(ctx, r, list);
  return {{"data", std::move(data)}};
}

// Writes rows straight into the answer's text without building objects. Register uses it when
// there is no `present` hook, which would need objects to work on.
std::string ListText(Context& ctx, const Resource& r, const http::Request& req, bool with_total) {
  auto list = PlanList(ctx, r, req);
  std::string body;
  JsonWriter w(body);
  w.BeginObject();
  w.Key("data");
  w.BeginArray();
  for (const auto& row : ListPage(ctx, r, list).rows) WriteRow(w, r, row);
  w.EndArray();
  if (with_total) {
    w.Key("total");
    w.Int(ListTotal(ctx, r, list));
  }
  w.EndObject();
  return body;
}

std::optional<json::object> Find(Context& ctx, const Resource& r, const std::string& id) {
  auto rows = ctx.db().Query("SELECT " + SelectList(r) + " FROM " + r.table +
                                 " WHERE id = ? AND organization_id = ? AND deleted_at IS NULL",
                             {id, ctx.OrgId()});
  if (rows.empty()) return std::nullopt;
  json::object row = RowToJson(r, rows.rows[0]);
  // A row whose parent has been deleted counts as absent even though it is itself live. The
  // parent's field must be among the resource's fields, because its id is read from the row.
  if (r.parent && !ParentIsLive(ctx, r, ParentOf(r, row))) return std::nullopt;
  return row;
}

json::object Get(Context& ctx, const Resource& r, const std::string& id) {
  auto found = Find(ctx, r, id);
  if (!found) throw ApiError::NotFound();
  return std::move(*found);
}

json::object Create(Context& ctx, const Resource& r, const json::object& sent) {
  json::object body = sent;
  // Comes before prepare and conversion, so an unknown parent answers 404 whatever else is wrong
  // with the body.
  if (r.parent) RequireParent(ctx, r, ParentOf(r, body));
  if (r.prepare) r.prepare(body, nullptr);
  FieldErrors errors;
  auto columns = ConvertBody(ctx, r, body, true, errors);
  errors.ThrowIfAny();
  // Runs only once each field has converted. It sees the body, in which the defaults filled in by
  // ConvertBody do not appear.
  if (r.validate) {
    r.validate(body, errors);
    errors.ThrowIfAny();
  }
  // The last hook before the insert: if it throws, no row is added and no event published.
  if (r.before_write) r.before_write(ctx, Verb::kCreate, nullptr, body);
  std::string id = NewUuid(), now = NowIso();
  db::Insert insert(r.table);
  insert.Set("id", id).Set("organization_id", ctx.OrgId()).Set("created_at", now).Set("updated_at", now);
  for (auto& [f, v] : columns) insert.Set(f->Column(), std::move(v));
  insert.Run(ctx.db());
  // An empty live_event means that the resource publishes nothing. The event carries the id and
  // the action, not the row's contents.
  if (!r.live_event.empty())
    ctx.Publish({ctx.OrgId(), std::nullopt, {{"type", r.live_event}, {"id", id}, {"action", "created"}}, r.permissions.view});
  // Read back from the table, so the answer and after_write see the stored values, defaults
  // included.
  json::object created = Get(ctx, r, id);
  if (r.after_write) r.after_write(ctx, Verb::kCreate, created);
  return created;
}

json::object Patch(Context& ctx, const Resource& r, const std::string& id, const json::object& sent) {
  json::object current = Get(ctx, r, id);
  // A freeze result without field names locks the whole row, so the patch is refused before the
  // body is looked at.
  if (r.freeze)
    if (auto frozen = r.freeze(current); frozen && frozen->fields.empty())
      throw ApiError::Conflict(frozen->code, frozen->message);
  json::object body = sent;
  // A row cannot move to another parent: the field is dropped from the body without an error.
  if (r.parent) body.erase(r.parent->field);
  // prepare gets the current row here and a null pointer on create, which is how it can tell the
  // two apart.
  if (r.prepare) r.prepare(body, &current);
  FieldErrors errors;
  auto columns = ConvertBody(ctx, r, body, false, errors);
  errors.ThrowIfAny();
  if (r.validate) {
    // Validation sees the stored row with the sent fields laid over it, so a rule that spans two
    // fields also works when only one is sent.
    json::object merged = current;
    for (const auto& [k, v] : body) merged[k] = v;
    r.validate(merged, errors);
    errors.ThrowIfAny();
  }
  // Needs the converted values to compare with the stored ones, so a body with field errors is
  // reported as such before any conflict on frozen fields.
  RefuseFrozenChanges(r, current, columns);
  if (r.before_write) r.before_write(ctx, Verb::kPatch, &current, body);
  // With nothing to write, updated_at stays as it was and no event goes out, but both write hooks
  // still run.
  if (columns.empty()) {
    if (r.after_write) r.after_write(ctx, Verb::kPatch, current);
    return current;
  }
  db::Update update(r.table);
  update.Set("updated_at", NowIso());
  for (auto& [f, v] : columns) update.Set(f->Column(), std::move(v));
  update.Where("id = ?", {id}).Where("organization_id = ?", {ctx.OrgId()}).Where("deleted_at IS NULL");
  update.Run(ctx.db());
  if (!r.live_event.empty())
    ctx.Publish({ctx.OrgId(), std::nullopt, {{"type", r.live_event}, {"id", id}, {"action", "updated"}}, r.permissions.view});
  // If the update matched no row because it was deleted in the meantime, this read answers 404.
  json::object patched = Get(ctx, r, id);
  if (r.after_write) r.after_write(ctx, Verb::kPatch, patched);
  return patched;
}

// The row stays in the table and is only marked with deleted_at, which the queries here filter on.
void SoftDelete(Context& ctx, const Resource& r, const std::string& id) {
  std::optional<json::object> current;
  // The row is read first only when a parent or a hook needs it; otherwise the UPDATE alone
  // decides between success and 404. Testing after_write here is what makes `*current` valid at
  // the end.
  if (r.parent || r.before_write || r.after_write) {
    current = Find(ctx, r, id);
    if (!current) throw ApiError::NotFound();
    if (r.before_write) r.before_write(ctx, Verb::kDelete, &*current, json::object());
  }
  auto now = NowIso();
  auto res = ctx.db().Query("UPDATE " + r.table +
                                " SET deleted_at = ?, updated_at = ? WHERE id = ? AND organization_id = ? AND deleted_at IS NULL",
                            {now, now, id, ctx.OrgId()});
  // Deleting the same row twice ends here, because the UPDATE matches only live rows.
  if (res.affected == 0) throw ApiError::NotFound();
  if (!r.live_event.empty())
    ctx.Publish({ctx.OrgId(), std::nullopt, {{"type", r.live_event}, {"id", id}, {"action", "deleted"}}, r.permissions.view});
  // The hook gets the row as it was before the deletion, since Find no longer returns it.
  if (r.after_write) r.after_write(ctx, Verb::kDelete, *current);
}

// Tab, line feed and carriage return are allowed. The cast to unsigned matters: with a signed
// char, bytes of accented letters would be negative and count as below 0x20.
bool HasControlCharacters(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F;
  });
}

http::BodyField Declared(const Field& f, Verb verb) {
  using Type = http::BodyField::Type;
  // Mirrors ConvertBody: a field is required only on create, and only when no default can fill it.
  http::BodyField b{.name = f.name, .required = verb == Verb::kCreate && f.required && !f.default_value};
  switch (f.type) {
    case FieldType::kText:
    case FieldType::kEnum: b.type = Type::kText; break;
    case FieldType::kInteger: b.type = Type::kInteger; break;
    case FieldType::kNumber: b.type = Type::kNumber; break;
    case FieldType::kBoolean: b.type = Type::kBoolean; break;
    case FieldType::kTimestamp: b.type = Type::kTimestamp; break;
    case FieldType::kDate: b.type = Type::kDate; break;
    case FieldType::kJson: b.type = Type::kAny; break;
  }
  // Replaces the type chosen above: a reference is declared as an id of the table it points to,
  // whatever its own type.
  if (!f.references.empty()) {
    b.type = Type::kId;
    b.id_kind = f.references;
  }
  b.max_length = f.max_length;
  b.min = f.min;
  b.max = f.max;
  b.choices = f.choices;
  // Builds an example of the right length: "14" gives fourteen times the digit 1.
  if (!f.pattern_digits.empty()) b.example = json::string(std::string(std::stoul(f.pattern_digits), '1'));
  return b;
}

// The parent's field is left out because the client does not choose it: Create's route takes it
// from the path and Patch drops it.
http::Body BodyOf(const Resource& r, Verb verb) {
  http::Body body;
  for (const auto& f : r.fields)
    if (f.writable && !(r.parent && f.name == r.parent->field)) body.fields.push_back(Declared(f, verb));
  return body;
}

// The handlers hold copies of the shared_ptr, so the description lives as long as the routes do.
void Register(http::Router& router, std::shared_ptr<const Resource> r, Endpoints endpoints) {
  using http::Request;
  using http::Response;
  // A child is listed and created under its parent's path, where {id} is the parent's id. Its item
  // routes use its own path, where {id} is the row's id.
  const std::string collection = r->parent ? r->parent->path : r->path;
  const std::string item = r->path + "/{id}";
  // Applied to rows on their way out of the list, get, create and patch routes; stored data is not
  // touched.
  auto presented = [r](Context& ctx, json::object row) {
    if (r->present) r->present(ctx, row);
    return row;
  };
  if (endpoints.list)
    router.Add({"GET", collection, http::Auth::kMember, r->permissions.view, [r, presented](Request& req, Context& ctx) {
                if (!r->present) return Response::JsonText(ListText(ctx, *r, req, r->list_total));
                std::int64_t total = 0;
                // The count query runs only when the resource asks for a total.
                auto out = List(ctx, *r, req, r->list_total ? &total : nullptr);
                json::array data;
                for (auto& row : out["data"].as_array()) data.push_back(presented(ctx, std::move(row.as_object())));
                if (!r->list_total) return Response::List(std::move(data));
                return Response::List(std::move(data), total);
              }});
  if (endpoints.get)
    router.Add({"GET", item, http::Auth::kMember, r->permissions.view, [r, presented](Request& req, Context& ctx) {
                return Response::Json(presented(ctx, Get(ctx, *r, req.Param("id"))));
              }});
  if (endpoints.create)
    router.Add({"POST", collection, http::Auth::kMember, r->permissions.create, [r, presented](Request& req, Context& ctx) {
                json::object body = req.Json();
                // The id in the path replaces any parent id sent in the body.
                if (r->parent) body[r->parent->field] = req.Param("id");
                return Response::Json(presented(ctx, Create(ctx, *r, body)), 201);
              }, true, BodyOf(*r, Verb::kCreate)});
  if (endpoints.patch)
    router.Add({"PATCH", item, http::Auth::kMember, r->permissions.update, [r, presented](Request& req, Context& ctx) {
                return Response::Json(presented(ctx, Patch(ctx, *r, req.Param("id"), req.Json())));
              }, true, BodyOf(*r, Verb::kPatch)});
  if (endpoints.remove)
    router.Add({"DELETE", item, http::Auth::kMember, r->permissions.remove, [r](Request& req, Context& ctx) {
                SoftDelete(ctx, *r, req.Param("id"));
                return Response::NoContent();
              }});
}

}  // namespace halovarde::resource
