// A voyage's stops: loading, unloading and transit calls in order. Ids are chosen by the client
// so that a replayed creation is a no-op; every change makes the itinerary stale.
#include <boost/json.hpp>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "voyages/itinerary.h"
#include "voyages/numbers.h"
#include "voyages/ordering.h"
#include "voyages/routes.h"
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

// Links a camelCase request name to its column. The column text is pasted into SQL below, so it
// must stay a fixed name from this table and not come from a request.
struct StopField {
  Field field;
  std::string column;
};

// Filled once, on first use, and const afterwards. ConvertStopBody hands out pointers to its
// elements, which hold for the rest of the program for that reason.
const std::vector<StopField>& StopFields() {
  static const std::vector<StopField> kFields = [] {
    auto make = [](std::string camel, std::string column, FieldType type, std::size_t max_length = 200) {
      StopField s{Field{.name = std::move(camel), .type = type}, std::move(column)};
      if (type == FieldType::kText) s.field.max_length = max_length;
      // Numbers get a lower bound of 0 and no upper bound here.
      if (type == FieldType::kNumber || type == FieldType::kInteger) s.field.min = 0;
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

using Columns = std::vector<std::pair<const StopField*, db::Value>>;

// Returns pairs of field and value for the keys present in the body; a field that is absent gives
// no pair, which is how a patch leaves it untouched. Unknown keys and bad values go into errors,
// and the caller must throw them before building SQL.
Columns ConvertStopBody(const json::object& body, FieldErrors& errors) {
  Columns out;
  for (const auto& [key, raw] : body) {
    // Skipped rather than refused, as creation handles the id separately and a patch may send it
    // back.
    if (key == "id") continue;
    const StopField* s = nullptr;
    for (const auto& f : StopFields())
      if (f.field.name == key) s = &f;
    if (!s) {
      errors.Add(key, "Champ inconnu.");
      continue;
    }
    if (auto v = ConvertBodyValue(s->field, raw, errors)) out.emplace_back(s, std::move(*v));
  }
  return out;
}

// Lists the columns by hand, so a new column stays out of the answers until it is added here. The
// keys are column names, not the camelCase of requests.
json::object StopToJson(const db::Row& r) {
  json::object out;
  for (const char* c : {"id", "voyage_id", "sequence", "stop_type", "port", "euris_isrs", "planned_at", "actual_at",
                        "cargo_type", "cargo_tonnage_t", "cargo_container_count", "cargo_description",
                        "loi_planche_hours", "surestaries_hours", "notes", "created_at", "updated_at"})
    out[c] = r[c].ToJson();
  return out;
}

// Filters on stop, voyage and organization together, so a stop that belongs elsewhere gives the
// same 404 as one that does not exist.
json::object LoadStop(Context& ctx, const std::string& voyage_id, const std::string& stop_id) {
  auto rows = ctx.db().Query("SELECT * FROM voyage_stops WHERE id = ? AND voyage_id = ? AND organization_id = ?",
                             {stop_id, voyage_id, ctx.OrgId()});
  if (rows.empty()) throw ApiError::NotFound();
  return StopToJson(rows.rows[0]);
}

// The allowed set is plain ASCII and the length 1 to 64: "stop-1_a" passes, while an empty id or
// one with a space is refused.
bool ValidClientId(const std::string& id) {
  return !id.empty() && id.size() <= 64 &&
         id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
}

// Rewrites positions as 1, 2, 3 in their present order, with the id settling ties. After the
// second of three stops is deleted, 1, 3 becomes 1, 2.
void Renumber(Context& ctx, const std::string& voyage_id) {
  int n = 0;
  for (const auto& r :
       ctx.db().Query("SELECT id FROM voyage_stops WHERE voyage_id = ? ORDER BY sequence, id", {voyage_id}).rows)
    ctx.db().Query("UPDATE voyage_stops SET sequence = ? WHERE id = ?", {++n, r["id"].AsString()});
}

// A transit stop has no demurrage.
void ClearTransitDemurrage(Context& ctx, const std::string& stop_id) {
  // The condition reads the stored stop_type, so it must run after the write. It then covers both
  // hours sent for a transit stop and a stop just changed to transit that had hours from before.
  ctx.db().Query("UPDATE voyage_stops SET surestaries_hours = NULL WHERE id = ? AND stop_type = 'transit'", {stop_id});
}

// Each write handler ends its database work with this call, a change of times or notes included.
void AfterStopWrite(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id) {
  MarkItineraryStale(ctx, queue, voyage_id);
  PublishVoyageChanged(ctx, voyage_id, "stops");
}

// Settles the id first, then the replay, then whether the voyage is open, then the fields. A
// replay is thus answered with the stored stop even if the voyage has closed since.
Response CreateStop(Request& req, Context& ctx, ItineraryQueue& queue) {
  const std::string voyage_id = req.Param("id");
  auto voyage = LoadVoyage(ctx, voyage_id);
  auto body = req.Json();
  std::string id = NewUuid();
  if (auto it = body.find("id"); it != body.end() && !it->value().is_null()) {
    // A malformed id ends the request at once, before it is used in a query and before the other
    // fields are looked at.
    if (!it->value().is_string() || !ValidClientId(std::string(it->value().as_string()))) {
      FieldErrors errors;
      errors.Add("id", "Identifiant invalide.");
      errors.ThrowIfAny();
    }
    id = it->value().as_string();
  }
  // Not limited to the caller's organization, because an id used anywhere else must end in the 409
  // below rather than in a failed insert.
  auto existing = ctx.db().Query("SELECT voyage_id, organization_id FROM voyage_stops WHERE id = ?", {id});
  if (!existing.empty()) {
    // The same stop sent again (a replay): nothing more to do.
    if (existing.rows[0]["voyage_id"].AsString() == voyage_id && existing.rows[0]["organization_id"].AsString() == ctx.OrgId())
      return Response::Json(LoadStop(ctx, voyage_id, id));
    throw ApiError(409, "STOP_ID_TAKEN", "Cet identifiant d'escale est déjà utilisé ailleurs.");
  }
  RequireOpen(voyage);
  FieldErrors errors;
  auto cols = ConvertStopBody(body, errors);
  // Checks that the key is there; an explicit null counts as present and is left to the
  // conversion.
  for (const char* required : {"stopType", "port"})
    if (!body.contains(required)) errors.Add(required, "Ce champ est obligatoire.");
  errors.ThrowIfAny();
  // A new stop goes last: with positions 1 to 3 it gets 4, and the first stop of a voyage gets 1.
  auto next = ctx.db().Query("SELECT COALESCE(MAX(sequence), 0) + 1 AS n FROM voyage_stops WHERE voyage_id = ?", {voyage_id});
  std::string now = NowIso();
  // Names, marks and params grow in step. The six fixed entries must keep the same order in names
  // and params, and the loop adds one of each per column.
  std::string names = "id, organization_id, voyage_id, sequence, created_at, updated_at", marks = "?, ?, ?, ?, ?, ?";
  db::Params params{id, ctx.OrgId(), voyage_id, next.rows[0]["n"].AsInt(), now, now};
  for (const auto& [s, v] : cols) {
    names += ", " + s->column;
    marks += ", ?";
    params.push_back(v);
  }
  ctx.db().Query("INSERT INTO voyage_stops (" + names + ") VALUES (" + marks + ")", params);
  ClearTransitDemurrage(ctx, id);
  AfterStopWrite(ctx, queue, voyage_id);
  return Response::Json(LoadStop(ctx, voyage_id, id), 201);
}

// The stop is loaded before the update to prove that it belongs to this voyage and organization,
// since the UPDATE filters on its id alone.
Response PatchStop(Request& req, Context& ctx, ItineraryQueue& queue) {
  const std::string voyage_id = req.Param("id"), stop_id = req.Param("stopId");
  auto voyage = LoadVoyage(ctx, voyage_id);
  LoadStop(ctx, voyage_id, stop_id);
  RequireOpen(voyage);
  FieldErrors errors;
  auto cols = ConvertStopBody(req.Json(), errors);
  errors.ThrowIfAny();
  // Starting with updated_at keeps the SET clause valid when the body has no fields.
  std::string sets = "updated_at = ?";
  db::Params params{NowIso()};
  for (const auto& [s, v] : cols) {
    sets += ", " + s->column + " = ?";
    params.push_back(v);
  }
  // The id goes in last because its mark stands after those of the SET clause.
  params.emplace_back(stop_id);
  ctx.db().Query("UPDATE voyage_stops SET " + sets + " WHERE id = ?", params);
  ClearTransitDemurrage(ctx, stop_id);
  AfterStopWrite(ctx, queue, voyage_id);
  return Response::Json(LoadStop(ctx, voyage_id, stop_id));
}

// The guard on voyage and organization comes first, then the deletion by id, then the renumbering
// that closes the gap.
Response DeleteStop(Request& req, Context& ctx, ItineraryQueue& queue) {
  const std::string voyage_id = req.Param("id");
  auto voyage = LoadVoyage(ctx, voyage_id);
  LoadStop(ctx, voyage_id, req.Param("stopId"));
  RequireOpen(voyage);
  ctx.db().Query("DELETE FROM voyage_stops WHERE id = ?", {req.Param("stopId")});
  Renumber(ctx, voyage_id);
  AfterStopWrite(ctx, queue, voyage_id);
  return Response::NoContent();
}

// ApplyOrder takes the list under "stopIds"; RequireOpen runs before it so a closed voyage keeps
// its order.
Response ReorderStops(Request& req, Context& ctx, ItineraryQueue& queue) {
  const std::string voyage_id = req.Param("id");
  auto voyage = LoadVoyage(ctx, voyage_id);
  RequireOpen(voyage);
  ApplyOrder(ctx, OrderedTable::kStops, voyage_id, req.Json(), "stopIds");
  AfterStopWrite(ctx, queue, voyage_id);
  return Response::NoContent();
}

// The voyage is loaded for its check alone, which keeps an unknown voyage from looking like one
// without stops.
Response ListStops(Request& req, Context& ctx) {
  LoadVoyage(ctx, req.Param("id"));
  json::array data;
  for (const auto& r : ctx.db()
                           .Query("SELECT * FROM voyage_stops WHERE voyage_id = ? AND organization_id = ? ORDER BY sequence, id",
                                  {req.Param("id"), ctx.OrgId()})
                           .rows)
    data.push_back(StopToJson(r));
  return Response::Json({{"data", std::move(data)}});
}

}  // namespace

// Copies the plan and not what happened: actual_at and surestaries_hours are left out, so they are
// not carried over. Copies get new ids but keep their positions, so the target voyage should have
// no stops yet.
void CopyStops(Context& ctx, const std::string& from_voyage, const std::string& to_voyage) {
  std::string now = NowIso();
  for (const auto& s : ctx.db()
                           .Query("SELECT * FROM voyage_stops WHERE voyage_id = ? AND organization_id = ? ORDER BY sequence",
                                  {from_voyage, ctx.OrgId()})
                           .rows)
    ctx.db().Query(
        "INSERT INTO voyage_stops (id, organization_id, voyage_id, sequence, stop_type, port, euris_isrs, planned_at, "
        "cargo_type, cargo_tonnage_t, cargo_container_count, cargo_description, loi_planche_hours, notes, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {NewUuid(), ctx.OrgId(), to_voyage, s["sequence"], s["stop_type"], s["port"], s["euris_isrs"], s["planned_at"],
         s["cargo_type"], s["cargo_tonnage_t"], s["cargo_container_count"], s["cargo_description"],
         s["loi_planche_hours"], s["notes"], now, now});
}

// The handlers hold the shared_ptr by value, which keeps the queue alive as long as the router
// keeps them; the functions themselves see a plain reference.
void RegisterStopRoutes(http::Router& router, std::shared_ptr<ItineraryQueue> queue) {
  auto with_queue = [queue](Response (*fn)(Request&, Context&, ItineraryQueue&)) {
    return [queue, fn](Request& req, Context& ctx) { return fn(req, ctx, *queue); };
  };
  const std::string base = "/api/voyages/{id}/stops";
  router.Add({"GET", base, http::Auth::kMember, "voyage:view", ListStops});
  router.Add({"POST", base, http::Auth::kMember, "voyage:update", with_queue(CreateStop)});
  router.Add({"PUT", base + "/reorder", http::Auth::kMember, "voyage:update", with_queue(ReorderStops)});
  router.Add({"PATCH", base + "/{stopId}", http::Auth::kMember, "voyage:update", with_queue(PatchStop)});
  router.Add({"DELETE", base + "/{stopId}", http::Auth::kMember, "voyage:update", with_queue(DeleteStop)});
}

}  // namespace halovarde::voyages
