// A voyage's status (start, end, cancel) with its readings and journal events, and a boat's last
// readings.
#include <boost/json.hpp>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/resource/resource.h"
#include "fleet/fleet.h"
#include "voyages/consumption_observations.h"
#include "voyages/handler_support.h"
#include "voyages/readings.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::Request;
using http::Response;

namespace {

// The voyage's status, or the refusal of `action` thrown as a 409.
void RequireTransition(const store::VoyageRecord& voyage, Action action) {
  // A status text that ParseStatus cannot read is handled as planned, so the transition table
  // still decides.
  auto status = ParseStatus(voyage.row["status"].AsString());
  auto transition = Next(status.value_or(Status::kPlanned), action);
  if (transition.refusal) ThrowRefusal(*transition.refusal);
}

// Keeps a missing reading apart from a real 0.
std::optional<double> OptionalNumber(const db::Value& v) {
  return v.IsNull() ? std::nullopt : std::optional(v.AsDouble());
}

// The itinerary's ETAs move onto the actual departure.
Response StartVoyage(Request& req, Context& ctx, const HandlerDeps& deps) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  RequireTransition(voyage, Action::kStart);
  const std::string id = voyage.row["id"].AsString(), boat = voyage.row["boat_id"].AsString();
  // The body is read before the boat is locked, so the lock is not held while input is being
  // checked.
  auto readings = ReadReadings(ctx, req.Json(), "engineHoursStart", boat);
  fleet::LockBoat(ctx.db(), boat);  // one running voyage per boat: its starts run in turn
  // Must follow the lock. Without it, simultaneous starts of two voyages of one boat could both
  // find none running and both go ahead.
  if (auto refusal = StartRefusal(store::RunningVoyageReference(ctx.db(), boat, id))) ThrowRefusal(*refusal);
  store::MarkStarted(ctx.db(), id, {FormatIso(readings.at), readings.fuel, readings.main_hours});
  RecordReadings(ctx, *deps.journal, id, "start", readings);
  // Comes after MarkStarted, which stores the actual departure the ETAs are moved onto.
  RefreshEtas(ctx, *deps.queue, id);
  PublishVoyageChanged(ctx, id, "started");
  return Response::NoContent();
}

// The end's readings join the boat's consumption calibration.
Response EndVoyage(Request& req, Context& ctx, const HandlerDeps& deps) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  RequireTransition(voyage, Action::kEnd);
  const std::string id = voyage.row["id"].AsString(), boat = voyage.row["boat_id"].AsString();
  // The engine hours recorded at the start go along with the request; when none were recorded the
  // argument is empty, not 0.
  auto readings = ReadReadings(ctx, req.Json(), "engineHoursEnd", boat,
                               OptionalNumber(voyage.row["engine_hours_start"]));
  // With a departure at 10:00, an arrival given as 09:30 is reported against the field actualAt,
  // so the client can show it beside the input.
  if (auto early = ArrivalBeforeDeparture(readings.at, ParseIso(voyage.row["departure_actual_at"].AsString())))
    ThrowFieldError("actualAt", *early);
  // The journal's event types decide whether the voyage may end. The check stands before the first
  // write, so a refusal leaves voyage and journal as they were.
  if (auto refusal = EndRefusal(deps.journal->EventTypes(ctx.db(), ctx.OrgId(), id))) ThrowRefusal(*refusal);
  store::MarkEnded(ctx.db(), id, {FormatIso(readings.at), readings.fuel, readings.main_hours});
  RecordReadings(ctx, *deps.journal, id, "end", readings);
  VoyageConsumptionObservations observations;
  // Has to run after the end is stored and journalled, or the calibration would miss this voyage's
  // own figures.
  fleet::RecalibrateConsumption(ctx.db(), ctx.OrgId(), boat, observations);
  PublishVoyageChanged(ctx, id, "ended");
  // Maintenance plans recompute their due dates here once they exist; none is due without them.
  return Response::Json({{"maintenance_due", json::array()}});
}

// Used both to convert the value in CancelVoyage and to declare the route's body, so the limit of
// 1000 is set in one place.
const resource::Field kReason{.name = "reason", .max_length = 1000};

Response CancelVoyage(Request& req, Context& ctx) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  RequireTransition(voyage, Action::kCancel);
  http::FieldErrors errors;
  std::string reason;
  // An absent reason and an explicit null both leave it empty; a value of the wrong type or length
  // adds a field error instead.
  if (const auto* sent = req.Json().if_contains("reason"); sent && !sent->is_null())
    if (auto text = resource::ConvertField(kReason, *sent, errors)) reason = text->AsString();
  // Thrown before MarkCancelled, so a refused reason leaves the voyage's status untouched.
  errors.ThrowIfAny();
  store::MarkCancelled(ctx.db(), voyage.row["id"].AsString(), reason);
  PublishVoyageChanged(ctx, voyage.row["id"].AsString(), "cancelled");
  return Response::NoContent();
}

// The fuel and hours the boat's latest started voyage left (its end, else its start), else the
// main engine's own counter.
Response LastReadings(Request& req, Context& ctx) {
  const std::string boat = req.Param("id");
  // Checked first so that an unknown boat answers 404 and not a set of nulls.
  if (!fleet::BoatExists(ctx.db(), ctx.OrgId(), boat)) throw http::ApiError::NotFound();
  json::value fuel = nullptr, hours = nullptr, source = nullptr;
  if (auto latest = store::LatestReadVoyage(ctx.db(), ctx.OrgId(), boat)) {
    const auto& v = *latest;
    // Only a completed voyage has end readings to offer; in any other status the start's are used.
    bool ended = v["status"].AsString() == "completed";
    // Fuel and hours fall back separately. A completed voyage with fuel 4000 at the start and none
    // at the end, and hours 1200 then 1215, answers 4000 and 1215, while its phase still reads
    // "end".
    auto last = [&](const char* end, const char* start) { return (ended && !v[end].IsNull() ? v[end] : v[start]).ToJson(); };
    fuel = last("fuel_tank_level_end_liters", "fuel_tank_level_start_liters");
    hours = last("engine_hours_end", "engine_hours_start");
    source = json::object{{"voyage_id", v["id"].ToJson()},
                          {"reference", v["reference"].ToJson()},
                          {"phase", ended ? "end" : "start"},
                          {"at", (ended ? v["arrival_actual_at"] : v["departure_actual_at"]).ToJson()}};
  }
  // Fills in the hours alone: fuel has no such fallback, and `source` keeps naming the voyage, or
  // null, even when the hours come from the engine's counter.
  if (hours.is_null())
    if (auto main = fleet::MainEngineHours(ctx.db(), ctx.OrgId(), boat)) hours = *main;
  return Response::Json({{"fuel_tank_level_liters", fuel}, {"engine_hours", hours}, {"source", source}});
}

}  // namespace

// Start and end go through WithDeps because they use the journal, and start the queue as well.
// Cancel and the last readings work from the request and context, so they are registered directly.
void RegisterVoyageStatusHandlers(http::Router& router, const HandlerDeps& deps) {
  router.Add({"POST", "/api/voyages/{id}/start", http::Auth::kMember, "voyage:start", WithDeps(deps, StartVoyage), true,
              ReadingsBody("engineHoursStart")});
  router.Add({"POST", "/api/voyages/{id}/end", http::Auth::kMember, "voyage:end", WithDeps(deps, EndVoyage), true,
              ReadingsBody("engineHoursEnd")});
  router.Add({"POST", "/api/voyages/{id}/cancel", http::Auth::kMember, "voyage:cancel", CancelVoyage, true,
              {.fields = {resource::Declared(kReason, resource::Verb::kPatch)}, .open = true}});
  router.Add({"GET", "/api/boats/{id}/last-readings", http::Auth::kMember, "voyage:view", LastReadings});
}

}  // namespace halovarde::voyages
