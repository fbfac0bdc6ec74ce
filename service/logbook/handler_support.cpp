/*
 * Reads what the handlers receive and either returns converted values or throws an API error.
 * Bodies go through ReadBody, which gathers its errors and throws them together; the query and
 * instant helpers throw at the first problem. Query dates come out as local calendar days in
 * "YYYY-MM-DD" form, which the period check depends on.
 */
#include "logbook/handler_support.h"

#include <boost/json.hpp>

#include <chrono>

#include "core/http/api_error.h"
#include "fleet/fleet.h"
#include "logbook/paris_time.h"

namespace halovarde::logbook {
namespace json = boost::json;

http::Body Declare(const std::vector<resource::Field>& fields) {
  http::Body body;
  for (const auto& f : fields) body.fields.push_back(resource::Declared(f, resource::Verb::kCreate));
  return body;
}

std::map<std::string, db::Value> ReadBody(const json::object& body, const std::vector<resource::Field>& fields) {
  http::FieldErrors errors;
  std::map<std::string, db::Value> out;
  for (const auto& [key, value] : body) {
    const resource::Field* field = nullptr;
    for (const auto& f : fields)
      if (f.name == key) field = &f;
    if (!field) {
      errors.Add(key, http::field_message::UnknownField());
      continue;
    }
    // Null skips ConvertField and is stored, so the caller can tell a null field from an absent
    // one; a required field that is null is refused further down.
    if (value.is_null()) {
      out[field->name] = db::Value();
      continue;
    }
    if (auto v = resource::ConvertField(*field, value, errors)) out[field->name] = std::move(*v);
  }
  for (const auto& f : fields)
    if (f.required && (!out.count(f.name) || out[f.name].IsNull())) errors.Add(f.name, http::field_message::Required());
  errors.ThrowIfAny();
  return out;
}

void RequireBoat(Context& ctx, const std::string& boat_id) {
  if (!fleet::BoatExists(ctx.db(), ctx.OrgId(), boat_id)) throw http::ApiError::NotFound();
}

void RefuseField(const std::string& field, const std::string& message) { throw http::FieldErrors::One(field, message); }

std::string QueryDate(const http::Request& req, const std::string& name) {
  auto text = req.QueryParam(name);
  if (!text) throw http::FieldErrors::One(name, http::field_message::Required());
  if (auto date = ReadDate(*text)) return *date;
  // Only texts longer than a bare date are tried as instants: "2026-03-21T23:30:00Z" gives
  // 2026-03-22, since local time is then one hour ahead.
  if (text->size() > 10)
    if (auto t = ParseIso(*text)) return ParisDate(*t);
  throw http::FieldErrors::One(name, http::field_message::BadDate());
}

std::pair<std::string, std::string> QueryPeriod(const http::Request& req, int max_days) {
  std::string from = QueryDate(req, "from"), to = QueryDate(req, "to");
  // Comparing the strings works because ReadDate and ParisDate both give zero-padded year, month
  // and day; equal dates pass as a period of one day.
  if (to < from) RefuseField("to", "La fin de la période précède son début.");
  if (ParisDayStart(to) - ParisDayStart(from) > std::chrono::hours(24 * max_days))
    RefuseField("to", "Période trop longue.");
  return {from, to};
}

std::optional<SystemTime> BodyInstant(const json::object& body, const std::string& name) {
  const auto* v = body.if_contains(name);
  if (!v || v->is_null()) return std::nullopt;
  // The length test refuses a bare date, which carries no time of day.
  auto t = v->is_string() && v->as_string().size() > 10 ? ParseIso(v->as_string()) : std::nullopt;
  if (!t) throw http::FieldErrors::One(name, http::field_message::BadDateTime());
  if (*t > Now() + std::chrono::seconds(60)) throw http::FieldErrors::One(name, http::field_message::InFuture());
  return t;
}

}  // namespace halovarde::logbook
