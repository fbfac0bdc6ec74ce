// A voyage's stops: loading, unloading and transit calls in order. Ids are chosen by the client
// so that a replayed creation is a no-op; a change of the stops or of their places makes the
// itinerary stale, a change of a stop's times or anything else only moves the ETAs.
#include <boost/json.hpp>

#include <algorithm>

#include "core/http/api_error.h"
#include "core/ids.h"
#include "voyages/handler_support.h"
#include "voyages/ordering.h"
#include "voyages/voyage_record.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;
using http::Request;
using http::Response;
using resource::Field;
using resource::FieldType;

namespace {

// Tonnes or hours of one call: beyond any convoy's load or any demurrage.
constexpr double kMaxQuantity = 100000;

// Ties the camelCase name a client sends to the column it is stored in. Column names reach the
// store from this table, not from the request body.
struct StopField {
  Field field;
  std::string column;
};

// Built on the first call and then shared by the body conversion and the declared route bodies.
// The vector is const, so pointers to its elements stay valid.
const std::vector<StopField>& StopFields() {
  static const std::vector<StopField> kFields = [] {
    // The length limit applies to text fields alone; the default of 200 is passed over for the
    // types that have no length.
    auto make = [](std::string camel, std::string column, FieldType type, std::size_t max_length = 200) {
      StopField s{Field{.name = std::move(camel), .type = type}, std::move(column)};
      if (type == FieldType::kText) s.field.max_length = max_length;
      // Quantities run from 0 to 100000, so a negative tonnage or container count lies outside the
      // declared range.
      if (type == FieldType::kNumber || type == FieldType::kInteger) {
        s.field.min = 0;
        s.field.max = type == FieldType::kInteger ? 100000 : kMaxQuantity;
      }
      return s;
    };
    std::vector<StopField> f;
    f.push_back(make("stopType", "stop_type", FieldType::kEnum));
    f.back().field.choices = {"loading", "unloading", "transit"};
    f.back().field.required = true;
    f.push_back(make("port", "port", FieldType::kText));
    f.back().field.required = true;
    f.push_back(make("eurisIsrs", "euris_isrs", FieldType::kText, 40));
    f.push_back(make("plannedAt", "planned_at", FieldType::kTimestamp));
    f.push_back(make("actualAt", "actual_at", FieldType::kTimestamp));
    f.push_back(make("cargoType", "cargo_type", FieldType::kText));
    f.push_back(make("cargoTonnageT", "cargo_tonnage_t", FieldType::kNumber));
    f.push_back(make("cargoContainerCount", "cargo_container_count", FieldType::kInteger));
    f.push_back(make("cargoDescription", "cargo_description", FieldType::kText, 1000));
    f.push_back(make("loiPlancheHours", "loi_planche_hours", FieldType::kNumber));
    f.push_back(make("surestariesHours", "surestaries_hours", FieldType::kNumber));
    f.push_back(make("notes", "notes", FieldType::kText, 5000));
    return f;
  }();
  return kFields;
}

// Walks the keys of the body rather than the table of fields, so a field the client left out
// yields no column and a patch leaves it as stored. Errors are collected, not thrown: the caller
// must call ThrowIfAny before it uses the result.
store::ColumnValues ConvertStopBody(const json::object& body, FieldErrors& errors) {
  store::ColumnValues out;
  for (const auto& [key, raw] : body) {
    // CreateStop reads the id itself; a patch that echoes the id is accepted without changing it.
    if (key == "id") continue;
    const StopField* s = nullptr;
    for (const auto& f : StopFields())
      if (f.field.name == key) s = &f;
    if (!s) {
      errors.Add(key, http::field_message::UnknownField());
      continue;
    }
    // A value that fails to convert adds no column, and the loop goes on so that one answer can
    // report several fields.
    if (auto v = ConvertBodyValue(s->field, raw, errors)) out.emplace_back(s->column, std::move(*v));
  }
  return out;
}

// Answers use the column names (stop_type) where requests use camelCase (stopType). The
// organization's id is left out.
json::object StopToJson(const db::Row& r) {
  json::object out;
  for (const char* c : {"id", "voyage_id", "sequence", "stop_type", "port", "euris_isrs", "planned_at", "actual_at",
                        "cargo_type", "cargo_tonnage_t", "cargo_container_count", "cargo_description",
                        "loi_planche_hours", "surestaries_hours", "notes", "created_at", "updated_at"})
    out[c] = r[c].ToJson();
  return out;
}

// Also serves as a guard: handlers call it and drop the result to get a 404 for a stop of another
// voyage or organization.
json::object LoadStop(Context& ctx, const std::string& voyage_id, const std::string& stop_id) {
  auto row = store::FindStop(ctx.db(), ctx.OrgId(), voyage_id, stop_id);
  if (!row) throw ApiError::NotFound();
  return StopToJson(*row);
}

// Accepts 1 to 64 ASCII letters, digits, hyphens or underscores. A 36-character UUID passes; "a/b"
// and an accented letter do not.
bool ValidClientId(const std::string& id) {
  return !id.empty() && id.size() <= 64 &&
         id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
}

// For changes that can alter the route. Call it after the database write, since it announces a
// change already made.
void AfterStopWrite(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id) {
  MarkItineraryStale(ctx, queue, voyage_id);
  PublishVoyageChanged(ctx, voyage_id, "stops");
}

// The replay check comes before RequireOpen and the field checks, so a repeated creation still
// gets its stop back after the voyage has closed. A new stop answers 201, a replay takes the other
// return.
Response CreateStop(Request& req, Context& ctx, const HandlerDeps& deps) {
  const std::string voyage_id = req.Param("id");
  auto voyage = LoadVoyage(ctx, voyage_id);
  auto body = req.Json();
  std::string id = NewUuid();
  // A missing or null id keeps the generated UUID.
  if (auto it = body.find("id"); it != body.end() && !it->value().is_null()) {
    if (!it->value().is_string() || !ValidClientId(std::string(it->value().as_string())))
      ThrowFieldError("id", "Identifiant invalide.");
    id = it->value().as_string();
  }
  // Looks the id up across voyages and organizations to tell a replay from a clash. The body of a
  // replay is not compared: if it names another port, the stored port stands.
  if (auto owner = store::StopOwnerOf(ctx.db(), id)) {
    // The same stop sent again (a replay): nothing more to do.
    if (owner->voyage_id == voyage_id && owner->org == ctx.OrgId()) return Response::Json(LoadStop(ctx, voyage_id, id));
    throw ApiError(409, "STOP_ID_TAKEN", "Cet identifiant d'escale est déjà utilisé ailleurs.");
  }
  RequireOpen(voyage);
  FieldErrors errors;
  auto cols = ConvertStopBody(body, errors);
  // The conversion visits just the keys that were sent, so missing ones are looked for here. A
  // body with only a port reports stopType, together with the errors already found.
  for (const char* required : {"stopType", "port"})
    if (!body.contains(required)) errors.Add(required, http::field_message::Required());
  errors.ThrowIfAny();
  store::InsertStop(ctx.db(), ctx.OrgId(), voyage_id, id, cols);
  AfterStopWrite(ctx, *deps.queue, voyage_id);
  return Response::Json(LoadStop(ctx, voyage_id, id), 201);
}

// Only a stop's place changes the route; its times move the ETAs.
bool MovesRoute(const store::ColumnValues& cols) {
  // Tests which columns were sent, not whether their values differ: sending the same port again
  // counts as a move, sending plannedAt alone does not.
  return std::any_of(cols.begin(), cols.end(), [](const auto& c) { return c.first == "port" || c.first == "euris_isrs"; });
}

// LoadStop must run before the write, because the update in the store filters on the stop's id
// alone.
Response PatchStop(Request& req, Context& ctx, const HandlerDeps& deps) {
  const std::string voyage_id = req.Param("id"), stop_id = req.Param("stopId");
  auto voyage = LoadVoyage(ctx, voyage_id);
  LoadStop(ctx, voyage_id, stop_id);
  RequireOpen(voyage);
  FieldErrors errors;
  auto cols = ConvertStopBody(req.Json(), errors);
  errors.ThrowIfAny();
  // An empty body still moves updated_at and then takes the branch that refreshes the ETAs.
  store::UpdateStop(ctx.db(), stop_id, cols);
  if (MovesRoute(cols)) {
    AfterStopWrite(ctx, *deps.queue, voyage_id);
  } else {
    RefreshEtas(ctx, *deps.queue, voyage_id);
    PublishVoyageChanged(ctx, voyage_id, "stops");
  }
  return Response::Json(LoadStop(ctx, voyage_id, stop_id));
}

// The stop is checked against the voyage first, as the store deletes by id alone. Renumbering must
// follow the deletion to close the gap: positions 1, 3 become 1, 2.
Response DeleteStop(Request& req, Context& ctx, const HandlerDeps& deps) {
  const std::string voyage_id = req.Param("id");
  auto voyage = LoadVoyage(ctx, voyage_id);
  LoadStop(ctx, voyage_id, req.Param("stopId"));
  RequireOpen(voyage);
  store::DeleteStop(ctx.db(), req.Param("stopId"));
  store::RenumberStops(ctx.db(), voyage_id);
  AfterStopWrite(ctx, *deps.queue, voyage_id);
  return Response::NoContent();
}

// The new order is read from "stopIds" in the body. Order decides the route, so the itinerary goes
// stale even though no stop's own fields change.
Response ReorderStops(Request& req, Context& ctx, const HandlerDeps& deps) {
  const std::string voyage_id = req.Param("id");
  auto voyage = LoadVoyage(ctx, voyage_id);
  RequireOpen(voyage);
  ApplyOrder(ctx, OrderedTable::kStops, voyage_id, req.Json(), "stopIds");
  AfterStopWrite(ctx, *deps.queue, voyage_id);
  return Response::NoContent();
}

// Loading the voyage first makes an unknown one an error instead of an empty list. RequireOpen is
// not called, so closed voyages can still be read.
Response ListStops(Request& req, Context& ctx) {
  LoadVoyage(ctx, req.Param("id"));
  json::array data;
  for (const auto& r : store::Stops(ctx.db(), ctx.OrgId(), req.Param("id"))) data.push_back(StopToJson(r));
  return Response::Json({{"data", std::move(data)}});
}

// Built from the same table as the conversion, so a field added there is declared on the routes as
// well.
http::Body DeclaredStopBody(resource::Verb verb) {
  http::Body body;
  for (const auto& s : StopFields()) body.fields.push_back(resource::Declared(s.field, verb));
  return body;
}

}  // namespace

// Reading asks for voyage:view, the writes for voyage:update. "/reorder" is a PUT, so it does not
// compete with the PATCH and DELETE on {stopId}.
void RegisterStopHandlers(http::Router& router, const HandlerDeps& deps) {
  const std::string base = "/api/voyages/{id}/stops";
  router.Add({"GET", base, http::Auth::kMember, "voyage:view", ListStops});
  router.Add({"POST", base, http::Auth::kMember, "voyage:update", WithDeps(deps, CreateStop), true,
              DeclaredStopBody(resource::Verb::kCreate)});
  router.Add({"PUT", base + "/reorder", http::Auth::kMember, "voyage:update", WithDeps(deps, ReorderStops)});
  router.Add({"PATCH", base + "/{stopId}", http::Auth::kMember, "voyage:update", WithDeps(deps, PatchStop), true,
              DeclaredStopBody(resource::Verb::kPatch)});
  router.Add({"DELETE", base + "/{stopId}", http::Auth::kMember, "voyage:update", WithDeps(deps, DeleteStop)});
}

}  // namespace halovarde::voyages
