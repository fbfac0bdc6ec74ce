// A voyage's planned locks: the itinerary with its status, a recompute on demand, and the hand
// corrections (add, edit, reorder, remove).
#include <boost/json.hpp>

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

json::object PlannedLockToJson(const db::Row& r) {
  json::object out;
  for (const char* c : {"id", "sequence_order", "lock_name", "waterway", "lock_isrs", "lock_ref_id", "eta_planned",
                        "source", "segment_index", "distance_from_start_km"})
    out[c] = r[c].ToJson();
  return out;
}

bool Blank(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

// The members of a planned lock a body may set.
const resource::Field kLockName{.name = "lock_name", .max_length = 200};
const resource::Field kWaterway{.name = "waterway", .max_length = 200};
const resource::Field kLockIsrs{.name = "lock_isrs", .max_length = 40};
const resource::Field kEta{.name = "eta_planned", .type = resource::FieldType::kTimestamp};

// The text sent for `f`: "" when absent or null; a refusal goes to `errors`.
std::string LockText(const json::object& body, const resource::Field& f, http::FieldErrors& errors) {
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

Response ListPlannedLocks(Request& req, Context& ctx) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  json::array data;
  for (const auto& r : store::PlannedLocks(ctx.db(), ctx.OrgId(), req.Param("id"))) data.push_back(PlannedLockToJson(r));
  json::object itinerary{{"status", voyage.row["itinerary_status"].ToJson()},
                         {"error_message", voyage.row["itinerary_error"].ToJson()}};
  if (auto route = store::RouteSummary(ctx.db(), req.Param("id")))
    for (const char* k : {"engine", "distance_km", "duration_minutes", "computed_at"}) itinerary[k] = (*route)[k].ToJson();
  return Response::Json({{"data", std::move(data)}, {"itinerary", std::move(itinerary)}});
}

Response Recalculate(Request& req, Context& ctx, const HandlerDeps& deps) {
  OpenVoyage(ctx, req.Param("id"));
  store::BumpItineraryVersion(ctx.db(), req.Param("id"), false);
  auto out = RecomputeItinerary(ctx.db(), *deps.network, ctx.OrgId(), req.Param("id"));
  PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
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
  errors.ThrowIfAny();
  db::Value ref_id;
  if (!isrs.empty()) {
    auto net = deps.network->Current();
    const auto* lock = net->FindLock(isrs);
    if (!lock) ThrowFieldError("lock_isrs", "Écluse inconnue du référentiel.");
    ref_id = lock->id;
    isrs = lock->isrs;
    if (name.empty()) name = lock->name;
    if (waterway.empty()) waterway = net->WaterwayName(lock->waterway_id);
  }
  if (Blank(name) || name.size() > 200) ThrowFieldError("lock_name", "Le nom de l'écluse est obligatoire.");
  return {name, waterway.empty() ? db::Value() : db::Value(waterway), isrs, ref_id};
}

Response AddPlannedLock(Request& req, Context& ctx, const HandlerDeps& deps) {
  OpenVoyage(ctx, req.Param("id"));
  auto id = store::InsertManualLock(ctx.db(), ctx.OrgId(), req.Param("id"), ReadManualLock(req.Json(), deps));
  PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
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
  auto current = store::PlannedLock(ctx.db(), ctx.OrgId(), req.Param("id"), req.Param("lockId"));
  if (!current) throw ApiError::NotFound();
  const auto& cur = *current;
  http::FieldErrors errors;
  std::string name = body.contains("lock_name") ? LockText(body, kLockName, errors) : cur["lock_name"].AsString();
  db::Value waterway = cur["waterway"];
  if (body.contains("waterway")) {
    std::string sent = LockText(body, kWaterway, errors);
    waterway = sent.empty() ? db::Value() : db::Value(sent);
  }
  db::Value eta = cur["eta_planned"];
  if (errors.empty() && Blank(name)) errors.Add("lock_name", "Le nom de l'écluse est obligatoire.");
  if (body.contains("eta_planned")) {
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
  if (!store::DeletePlannedLock(ctx.db(), ctx.OrgId(), req.Param("id"), req.Param("lockId"))) throw ApiError::NotFound();
  store::RenumberPlannedLocks(ctx.db(), ctx.OrgId(), req.Param("id"));
  PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
  return Response::NoContent();
}

}  // namespace

void RegisterItineraryHandlers(http::Router& router, const HandlerDeps& deps) {
  const std::string base = "/api/voyages/{id}/planned-locks";
  const char* manage = "voyage_planned_lock:manage";
  router.Add({"GET", base, http::Auth::kMember, "voyage:view", ListPlannedLocks});
  router.Add({"POST", base + "/recalculate", http::Auth::kMember, manage, WithDeps(deps, Recalculate)});
  auto declared = [](std::vector<const resource::Field*> fields) {
    http::Body body{.open = true};
    for (const auto* f : fields) body.fields.push_back(resource::Declared(*f, resource::Verb::kPatch));
    return body;
  };
  auto added = declared({&kLockName, &kWaterway, &kLockIsrs});
  added.fields.front().required = true;  // unless a reference lock's code gives it
  router.Add({"POST", base, http::Auth::kMember, manage, WithDeps(deps, AddPlannedLock), true, std::move(added)});
  router.Add({"PUT", base + "/reorder", http::Auth::kMember, manage, ReorderPlannedLocks});
  router.Add({"PATCH", base + "/{lockId}", http::Auth::kMember, manage, EditPlannedLock, true,
              declared({&kLockName, &kWaterway, &kEta})});
  router.Add({"DELETE", base + "/{lockId}", http::Auth::kMember, manage, RemovePlannedLock});
}

}  // namespace halovarde::voyages
