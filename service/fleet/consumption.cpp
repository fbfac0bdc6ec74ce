/*
 * Answers a boat's fuel-consumption profile over HTTP and refits its correction factor from closed
 * voyages. FindProfile settles the boat's power and picks up the stored factor; the routes,
 * RecalibrateConsumption and LoadConsumptionModel all start from it. Voyages come from the
 * observation source and are turned into samples for the model's functions. Reading a profile
 * saves nothing: the factor changes when a recalibration saves a new one, and later profiles and
 * estimates then use it.
 */
#include "fleet/consumption.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "fleet/boats.h"
#include "fleet/consumption_model.h"
#include "fleet/fleet.h"
#include "fleet/providers.h"
#include "fleet/store.h"

namespace halovarde::fleet {
namespace json = boost::json;
namespace model = consumption;
using http::Request;
using http::Response;

namespace {

// Upper bound asked of the observation source, so it limits the calibration as well as the
// observed points of the profile.
constexpr int kCalibrationVoyages = 50;
constexpr std::size_t kRecentVoyages = 10;

json::value OptNumber(const db::Value& v) { return v.IsNull() ? json::value(nullptr) : json::value(v.AsDouble()); }

// The numbers used for estimates, next to the descriptive JSON built from the same engines and
// power.
struct Profile {
  BoatConsumptionModel model;
  json::object engine_profile;
};

// The boat's profile, or nothing when it is not a live boat of `org`.
std::optional<Profile> FindProfile(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto boat = store::FindBoatEngineFields(conn, org, boat_id);
  if (!boat) return std::nullopt;
  auto installed = store::InstalledEngines(conn, org, boat_id);
  std::vector<model::EnginePower> engines;
  const store::InstalledEngine* lead = nullptr;  // the main (else first) propulsion engine names the profile
  int propulsion = 0;
  for (const auto& e : installed) {
    // Every engine is passed on, since InstalledPowerHp itself skips those that are not for
    // propulsion.
    engines.push_back({e.is_propulsion, e.power_hp, e.power_kw});
    if (!e.is_propulsion) continue;
    ++propulsion;
    // The first propulsion engine in the store's order wins. The pointer refers into `installed`,
    // which must stay unmodified while `lead` is in use.
    if (!lead) lead = &e;
  }
  Profile p;
  // Each source is tried only while the power is still zero or less, so a stored 0 counts as
  // unknown. A boat with no rated engine and only 220 kW of its own gets round(299.2) = 299 hp;
  // with no figure at all it gets the default, flagged so that clients can tell.
  p.model.power_hp = model::InstalledPowerHp(engines);
  if (p.model.power_hp <= 0) p.model.power_hp = boat->power_hp.value_or(0);
  if (p.model.power_hp <= 0) p.model.power_hp = std::round(boat->power_kw.value_or(0) * model::kHpPerKw);
  if (p.model.power_hp <= 0) {
    p.model.power_hp = model::kDefaultPowerHp;
    p.model.is_default_power = true;
  }
  // Without a stored calibration the factor keeps its initial 1, which leaves the theoretical
  // curve unscaled.
  if (auto calibration = store::FindCalibration(conn, org, boat_id)) p.model.factor = calibration->values.factor;

  auto text = [](const std::optional<std::string>& s) { return s ? json::value(*s) : json::value(nullptr); };
  // Brand and model come from one source: when there is a lead engine, a brand it lacks stays null
  // instead of being borrowed from the boat.
  p.engine_profile = {{"display_name", nullptr},
                      {"brand", text(lead ? lead->brand : boat->brand)},
                      {"model", text(lead ? lead->model : boat->model)},
                      {"power_hp", p.model.power_hp},
                      {"power_kw", std::round(p.model.power_hp / model::kHpPerKw)},
                      {"propulsion_engines", propulsion},
                      {"is_default", p.model.is_default_power}};
  return p;
}

Profile LoadProfile(Context& ctx, const std::string& boat_id) {
  RequireBoat(ctx, boat_id);
  auto p = FindProfile(ctx.db(), ctx.OrgId(), boat_id);
  // RequireBoat has already answered 404 for an unknown boat; this check keeps the dereference
  // below valid if the second lookup finds nothing.
  if (!p) throw http::ApiError::NotFound();
  return *p;
}

// With no observation source the list is empty: the profile is still served, without observed
// points or recent voyages, and a recalibration stores the default factor 1.
std::vector<VoyageObservation> ClosedVoyages(Context& ctx, const FleetProviders& providers, const std::string& boat_id) {
  auto& source = providers.observations;
  if (!source) return {};
  return source->ClosedVoyages(ctx.db(), ctx.OrgId(), boat_id, kCalibrationVoyages);
}

// A voyage whose speed is unknown cannot be estimated: it keeps no engine hours for the model.
std::vector<model::VoyageSample> Samples(const std::vector<VoyageObservation>& voyages) {
  // One sample per voyage, in the same order: ProfileJson pairs voyages[i] with samples[i], so
  // nothing may be filtered out here.
  std::vector<model::VoyageSample> out;
  for (const auto& v : voyages)
    out.push_back({v.actual_liters, v.mean_speed_knots ? v.engine_hours : 0, v.mean_speed_knots.value_or(0), v.refills});
  return out;
}

// Zero means unknown here, as for a voyage whose engine hours Samples set to 0, and is sent as
// null.
json::value Litres(double liters) { return liters > 0 ? json::value(liters) : json::value(nullptr); }

json::object CalibrationJson(Context& ctx, const std::string& boat_id) {
  auto stored = store::FindCalibration(ctx.db(), ctx.OrgId(), boat_id);
  // A boat never calibrated answers the same fields with the model's starting values, and a null
  // date marks the difference.
  if (!stored)
    return {{"factor", 1.0},           {"voyages_used", 0},      {"refills_used", 0},
            {"expected_accuracy_pct", model::kUncalibratedAccuracyPct}, {"std_dev_pct", nullptr},
            {"real_liters", 0.0},      {"estimated_liters", 0.0}, {"calibrated_at", nullptr}};
  const auto& c = stored->values;
  return {{"factor", c.factor},
          {"voyages_used", c.voyages_used},
          {"refills_used", c.refills_used},
          {"expected_accuracy_pct", c.expected_accuracy_pct},
          {"std_dev_pct", c.std_dev_pct ? json::value(*c.std_dev_pct) : json::value(nullptr)},
          {"real_liters", c.real_liters},
          {"estimated_liters", c.estimated_liters},
          {"calibrated_at", stored->calibrated_at}};
}

json::object ProfileJson(Context& ctx, const FleetProviders& providers, const std::string& boat_id) {
  Profile p = LoadProfile(ctx, boat_id);
  auto voyages = ClosedVoyages(ctx, providers, boat_id);
  auto samples = Samples(voyages);
  double power = p.model.power_hp;

  json::array observed;
  // The curve reaches at least 9 knots and is extended to the next whole knot above the fastest
  // observed point: 10.5 observed gives a curve up to 11.
  double top_speed = 9;
  for (const auto& o : model::ObservedPoints(samples)) {
    observed.push_back({{"speed_knots", o.speed_knots}, {"liters_per_hour", o.liters_per_hour}, {"samples", o.samples}});
    top_speed = std::max(top_speed, o.speed_knots);
  }
  json::array curve;
  for (const auto& c : model::Curve(power, p.model.factor, std::ceil(top_speed)))
    curve.push_back({{"speed_knots", c.speed_knots}, {"liters_per_hour", c.liters_per_hour}});
  json::array recent;
  for (std::size_t i = 0; i < voyages.size() && i < kRecentVoyages; ++i) {
    const auto& v = voyages[i];
    recent.push_back({{"voyage_id", v.voyage_id},
                      {"reference", v.reference},
                      {"route", v.route},
                      {"closed_at", v.closed_at},
                      {"estimated_liters", Litres(model::VoyageEstimateLiters(power, p.model.factor, samples[i]))},
                      {"actual_liters", Litres(v.actual_liters)}});
  }
  // Full-load and idle flows leave out the calibration factor, unlike the curve above. For 600 hp
  // they are about 110.3 and 8.8 l/h.
  double full = model::TheoreticalLitresPerHour(power, model::kReferenceSpeedKnots);
  return {{"boat_id", boat_id},
          {"engine_profile", p.engine_profile},
          {"model", {{"power_hp", power},
                     {"full_load_lph", full},
                     {"idle_lph", model::TheoreticalLitresPerHour(power, 0)},
                     {"idle_share", model::kIdleShare},
                     {"reference_speed_knots", model::kReferenceSpeedKnots},
                     {"sfc_l_per_kwh", model::kSfcLitresPerKwh}}},
          {"calibration", CalibrationJson(ctx, boat_id)},
          {"theoretical_curve", std::move(curve)},
          {"observed_points", std::move(observed)},
          {"recent_voyages", std::move(recent)}};
}

// Only the power is taken from the profile. The fit starts from uncalibrated estimates, so
// repeated recalibrations do not compound the earlier factor.
void SaveCalibrationOn(db::Connection& conn, const std::string& org, const std::string& boat_id, const Profile& p,
                       const std::vector<VoyageObservation>& voyages) {
  store::SaveCalibration(conn, org, boat_id, model::Calibrate(p.model.power_hp, Samples(voyages)));
}

json::object Recalibrate(Context& ctx, const FleetProviders& providers, const std::string& boat_id) {
  // Both arguments are evaluated before the save, so a 404 from LoadProfile leaves the stored
  // calibration untouched.
  SaveCalibrationOn(ctx.db(), ctx.OrgId(), boat_id, LoadProfile(ctx, boat_id), ClosedVoyages(ctx, providers, boat_id));
  PublishBoatChanged(ctx, boat_id, "updated", "consumption");
  // Read back from the store, so the answer carries the saved calibration date.
  return CalibrationJson(ctx, boat_id);
}

}  // namespace

// Works from a bare connection, without a request context: a boat that is not live in `org` is
// skipped silently instead of raising 404, and no live event is queued.
void RecalibrateConsumption(db::Connection& conn, const std::string& org, const std::string& boat_id,
                            ConsumptionObservations& observations) {
  auto p = FindProfile(conn, org, boat_id);
  if (!p) return;
  SaveCalibrationOn(conn, org, boat_id, *p, observations.ClosedVoyages(conn, org, boat_id, kCalibrationVoyages));
}

BoatConsumptionModel LoadConsumptionModel(Context& ctx, const std::string& boat_id) {
  return LoadProfile(ctx, boat_id).model;
}

double EstimateVoyageLiters(const BoatConsumptionModel& m, double mean_speed_knots, double engine_hours) {
  // The estimate reads only hours and speed, so litres and refills are passed as 0. With 600 hp,
  // factor 1.1, 4 knots and 10 hours it gives about 237 litres.
  return model::VoyageEstimateLiters(m.power_hp, m.factor, {0, engine_hours, mean_speed_knots, 0});
}

// The handlers keep a reference to `providers`, which must therefore outlive the router's use of
// them.
void RegisterConsumptionRoutes(http::Router& router, const FleetProviders& providers) {
  router.Add({"GET", "/api/boats/{id}/consumption-profile", http::Auth::kMember, "boat:view",
              [&providers](Request& req, Context& ctx) { return Response::Json(ProfileJson(ctx, providers, req.Param("id"))); }});
  router.Add({"POST", "/api/boats/{id}/consumption/recalibrate", http::Auth::kMember, "boat:update",
              [&providers](Request& req, Context& ctx) { return Response::Json(Recalibrate(ctx, providers, req.Param("id"))); }});
}

}  // namespace halovarde::fleet
