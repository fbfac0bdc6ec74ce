// A voyage's planned locks: the itinerary with its status, a recompute on demand, and the hand
// corrections (add, edit, reorder, remove).
#include <boost/json.hpp>

#include <map>

#include "core/http/api_error.h"
#include "core/resource/resource.h"
#include "voyages/handler_support.h"
#include "voyages/ordering.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// The one JSON shape of a planned lock, shared by the list, add and edit answers, so a column
// added here appears in all three.
json::object PlannedLockToJson(const db::Row& r) {
  json::object out;
  for (const char* c : {"id", "sequence_order", "lock_name", "waterway", "lock_isrs", "lock_ref_id", "eta_planned",
                        "source", "segment_index", "distance_from_start_km"})
    out[c] = r[c].ToJson();
  return out;
}

// True for an empty name as well as for spaces only, since the search finds no other character in
// either.
bool Blank(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

// The members of a planned lock a body may set.
const resource::Field kLockName{.name = "lock_name", .max_length = 200};
// An empty waterway is stored as null by both the add and the edit handler.
const resource::Field kWaterway{.name = "waterway", .max_length = 200};
const resource::Field kLockIsrs{.name = "lock_isrs", .max_length = 40};
// Converted directly in EditPlannedLock and not through LockText, because a null there has to
// clear the ETA.
const resource::Field kEta{.name = "eta_planned", .type = resource::FieldType::kTimestamp};

// The text sent for `f`: "" when absent or null; a refusal goes to `errors`.
std::string LockText(const json::object& body, const resource::Field& f, http::FieldErrors& errors) {
  // "" also comes back for a refused value, so callers must look at `errors` before they take it
  // to mean that nothing was sent.
  const auto* v = body.if_contains(f.name);
  if (!v || v->is_null()) return "";
  auto converted = resource::ConvertField(f, *v, errors);
  return converted ? converted->AsString() : "";
}

// The open voyage of the path, after the 404 and VOYAGE_CLOSED checks.
store::VoyageRecord OpenVoyage(Context& ctx, const std::string& id) {
  auto voyage = LoadVoyage(ctx, id);
  RequireOpen(voyage);
  return voyage;
}

// The voyage's stops in order, each with the ETA the last computed route gave it (null for a
// stop added since) and its leg: the stop ends leg `segment_index`, after that leg's locks.
json::array StopsWithEtas(Context& ctx, const std::string& voyage_id, const db::Value& stop_etas) {
  std::map<std::string, json::value> etas;
  boost::system::error_code ec;
  // Parsing with an error code keeps the list working: on null or unreadable text the map stays
  // empty and each stop goes out with a null ETA.
  auto parsed = stop_etas.IsNull() ? json::value() : json::parse(stop_etas.AsString(), ec);
  if (!ec && parsed.is_array())
    for (const auto& e : parsed.as_array())
      if (const auto* o = e.if_object(); o && o->contains("stop_id")) etas[json::value_to<std::string>(o->at("stop_id"))] = o->at("eta");
  json::array out;
  for (const auto& r : store::Stops(ctx.db(), ctx.OrgId(), voyage_id)) {
    // `out.size()` is read before the stop is appended, so the first stop gets leg 0 and the
    // second leg 1. With two stops, the locks of leg 2 lie between the last stop and the arrival.
    json::object stop{{"id", r["id"].ToJson()},          {"sequence", r["sequence"].ToJson()},
                      {"stop_type", r["stop_type"].ToJson()}, {"port", r["port"].ToJson()},
                      {"planned_at", r["planned_at"].ToJson()}, {"actual_at", r["actual_at"].ToJson()},
                      {"loi_planche_hours", r["loi_planche_hours"].ToJson()},
                      {"segment_index", static_cast<std::int64_t>(out.size())}, {"eta", nullptr}};
    // Matched by stop id and not by position, so stops reordered since the last computation keep
    // their own ETAs.
    if (auto it = etas.find(r["id"].AsString()); it != etas.end()) stop["eta"] = it->second;
    out.push_back(std::move(stop));
  }
  return out;
}

// The locks in order, and the itinerary: its status, the departure the ETAs start from (the
// actual one once under way), the stops and the arrival with their ETAs.
Response ListPlannedLocks(Request& req, Context& ctx) {
  // Loads without the open check, so the itinerary of a completed or cancelled voyage can still be
  // read.
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  const auto& v = voyage.row;
  json::array data;
  for (const auto& r : store::PlannedLocks(ctx.db(), ctx.OrgId(), req.Param("id"))) data.push_back(PlannedLockToJson(r));
  json::object itinerary{{"status", v["itinerary_status"].ToJson()},
                         {"error_message", v["itinerary_error"].ToJson()},
                         {"departure_at", (v["departure_actual_at"].IsNull() ? v["departure_planned_at"] : v["departure_actual_at"]).ToJson()},
                         {"departure_is_actual", !v["departure_actual_at"].IsNull()},
                         {"arrival_eta", nullptr}};
  db::Value stop_etas;
  // Without a stored route `arrival_eta` stays null, the other route members are absent, and
  // `stop_etas` stays null, which StopsWithEtas accepts.
  if (auto route = store::RouteSummary(ctx.db(), req.Param("id"))) {
    for (const char* k : {"engine", "distance_km", "duration_minutes", "arrival_eta", "computed_at"})
      itinerary[k] = (*route)[k].ToJson();
    stop_etas = (*route)["stop_etas"];
  }
  itinerary["stops"] = StopsWithEtas(ctx, req.Param("id"), stop_etas);
  return Response::Json({{"data", std::move(data)}, {"itinerary", std::move(itinerary)}});
}

Response Recalculate(Request& req, Context& ctx, const HandlerDeps& deps) {
  // Called only for its checks; the returned voyage isn't needed.
  OpenVoyage(ctx, req.Param("id"));
  // Raising the version first makes a job that is already planning drop its result. The recompute
  // below then covers the new version, so a job still waiting finds nothing to do.
  store::BumpItineraryVersion(ctx.db(), req.Param("id"), false);
  auto out = RecomputeItinerary(ctx.db(), *deps.network, ctx.OrgId(), req.Param("id"));
  PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
  // A failed plan is still a normal answer, with `ok` false and the message, not an HTTP error.
  return Response::Json(
      {{"ok", out.ok},
       {"inserted_count", out.inserted_count},
       {"error_message", out.error_message.empty() ? json::value(nullptr) : json::value(out.error_message)}});
}

// A hand-added lock: a reference lock by its code (name and waterway taken from it unless
// given), or a name typed by hand.
store::ManualLock ReadManualLock(const json::object& body, const HandlerDeps& deps) {
  http::FieldErrors errors;
  std::string isrs = LockText(body, kLockIsrs, errors), name = LockText(body, kLockName, errors);
  std::string waterway = LockText(body, kWaterway, errors);
  // Must come before the look-up: a refused code reads as "" and would otherwise pass for a lock
  // typed by hand.
  errors.ThrowIfAny();
  db::Value ref_id;
  if (!isrs.empty()) {
    // `lock` points into this network, so `net` has to stay in scope until the last field is
    // copied.
    auto net = deps.network->Current();
    const auto* lock = net->FindLock(isrs);
    if (!lock) ThrowFieldError("lock_isrs", "Écluse inconnue du référentiel.");
    ref_id = lock->id;
    // Stores the code as the reference writes it, not as it was sent.
    isrs = lock->isrs;
    if (name.empty()) name = lock->name;
    if (waterway.empty()) waterway = net->WaterwayName(lock->waterway_id);
  }
  // Checked after the look-up, so that a code alone can supply the name; a name taken from the
  // reference passes through the same test.
  if (Blank(name) || name.size() > 200) ThrowFieldError("lock_name", "Le nom de l'écluse est obligatoire.");
  // `ref_id` is still null for a name typed by hand, which is how the row shows that it has no
  // reference lock.
  return {name, waterway.empty() ? db::Value() : db::Value(waterway), isrs, ref_id};
}

Response AddPlannedLock(Request& req, Context& ctx, const HandlerDeps& deps) {
  OpenVoyage(ctx, req.Param("id"));
  auto id = store::InsertManualLock(ctx.db(), ctx.OrgId(), req.Param("id"), ReadManualLock(req.Json(), deps));
  PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
  // Reads the row back, so the answer also shows what the body doesn't carry, such as its id and
  // `sequence_order`.
  return Response::Json(PlannedLockToJson(store::PlannedLockById(ctx.db(), id)), 201);
}

Response ReorderPlannedLocks(Request& req, Context& ctx) {
  OpenVoyage(ctx, req.Param("id"));
  ApplyOrder(ctx, OrderedTable::kPlannedLocks, req.Param("id"), req.Json(), "ordered_ids");
  PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
  return Response::NoContent();
}

Response EditPlannedLock(Request& req, Context& ctx) {
  OpenVoyage(ctx, req.Param("id"));
  auto body = req.Json();
  // Looks the lock up under the organisation and voyage of the path. The update further down goes
  // by lock id alone, so this check is what keeps an edit within the caller's own voyage.
  auto current = store::PlannedLock(ctx.db(), ctx.OrgId(), req.Param("id"), req.Param("lockId"));
  if (!current) throw ApiError::NotFound();
  const auto& cur = *current;
  http::FieldErrors errors;
  // An absent member keeps the current value. A null or empty name is refused as blank below,
  // while a null or empty waterway clears the column.
  std::string name = body.contains("lock_name") ? LockText(body, kLockName, errors) : cur["lock_name"].AsString();
  db::Value waterway = cur["waterway"];
  if (body.contains("waterway")) {
    std::string sent = LockText(body, kWaterway, errors);
    waterway = sent.empty() ? db::Value() : db::Value(sent);
  }
  db::Value eta = cur["eta_planned"];
  // Skipped once there is an error, because a refused name also reads as "" and would get a second
  // message.
  if (errors.empty() && Blank(name)) errors.Add("lock_name", "Le nom de l'écluse est obligatoire.");
  if (body.contains("eta_planned")) {
    // Null clears the ETA. A value that can't be converted also gives null here, but it is never
    // stored, since the errors are thrown before the write.
    eta = body.at("eta_planned").is_null() ? db::Value()
                                           : resource::ConvertField(kEta, body.at("eta_planned"), errors).value_or(db::Value());
  }
  errors.ThrowIfAny();
  store::EditPlannedLock(ctx.db(), req.Param("lockId"), name, waterway, eta);
  PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
  return Response::Json(PlannedLockToJson(store::PlannedLockById(ctx.db(), req.Param("lockId"))));
}

Response RemovePlannedLock(Request& req, Context& ctx) {
  OpenVoyage(ctx, req.Param("id"));
  // The delete itself is limited to the organisation and voyage, so a lock of another voyage
  // answers 404 like an unknown one.
  if (!store::DeletePlannedLock(ctx.db(), ctx.OrgId(), req.Param("id"), req.Param("lockId"))) throw ApiError::NotFound();
  // Removing the second of three locks would otherwise leave a gap in the order.
  store::RenumberPlannedLocks(ctx.db(), ctx.OrgId(), req.Param("id"));
  PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
  return Response::NoContent();
}

}  // namespace

void RegisterItineraryHandlers(http::Router& router, const HandlerDeps& deps) {
  const std::string base = "/api/voyages/{id}/planned-locks";
  // Reading the list needs only `voyage:view`; each route that writes asks for this permission.
  const char* manage = "voyage_planned_lock:manage";
  router.Add({"GET", base, http::Auth::kMember, "voyage:view", ListPlannedLocks});
  router.Add({"POST", base + "/recalculate", http::Auth::kMember, manage, WithDeps(deps, Recalculate)});
  // Uses the PATCH form of each field for the POST body as well; what an addition requires is set
  // separately.
  auto declared = [](std::vector<const resource::Field*> fields) {
    http::Body body{.open = true};
    for (const auto* f : fields) body.fields.push_back(resource::Declared(*f, resource::Verb::kPatch));
    return body;
  };
  // `lock_name` has to stay first in this list, since the next line marks the front field as
  // required.
  auto added = declared({&kLockName, &kWaterway, &kLockIsrs});
  added.fields.front().required = true;  // unless a reference lock's code gives it
  router.Add({"POST", base, http::Auth::kMember, manage, WithDeps(deps, AddPlannedLock), true, std::move(added)});
  router.Add({"PUT", base + "/reorder", http::Auth::kMember, manage, ReorderPlannedLocks});
  // No `lock_isrs` here: an edit changes the name, waterway and ETA but not which reference lock
  // the row stands for.
  router.Add({"PATCH", base + "/{lockId}", http::Auth::kMember, manage, EditPlannedLock, true,
              declared({&kLockName, &kWaterway, &kEta})});
  router.Add({"DELETE", base + "/{lockId}", http::Auth::kMember, manage, RemovePlannedLock});
}

}  // namespace halovarde::voyages
