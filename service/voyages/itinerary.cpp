/*
 * Plans a voyage's route, stores its locks and keeps their ETAs current. A change to the route
 * raises the voyage's itinerary version and queues a job, which plans first and stores only if the
 * version is still the one it planned for. A change of times alone reuses the stored route and
 * rewrites its ETAs. Replacing a lock either stores a route planned through the new lock or swaps
 * the one row. The stored version and the last computed version are what keep these paths from
 * overwriting each other.
 */
#include "voyages/itinerary.h"

#include <boost/json.hpp>

#include <chrono>
#include <stdexcept>

#include "core/capabilities.h"
#include "core/jobs/job_runner.h"
#include "reference/reference_service.h"
#include "voyages/itinerary_planner.h"
#include "voyages/itinerary_times.h"
#include "voyages/lock_replacement.h"
#include "voyages/store.h"

namespace halovarde::voyages {
namespace json = boost::json;

namespace {

// Reads and plans but writes nothing, so a caller may drop the result. Ordinary planning leaves
// `via` empty with leg -1; ReplanThrough passes the place to go through and the leg it belongs to.
std::optional<Plan> PlanNow(db::Connection& conn, reference::NetworkHolder& network, const std::string& org, const std::string& voyage_id,
                            const std::string& via = "", int via_leg = -1) {
  auto facts = store::ReadPlanFacts(conn, org, voyage_id);
  if (!facts) return std::nullopt;
  return MakePlan(*facts, *network.FreshPlanner(conn), via, via_leg);
}

ItineraryOutcome StorePlan(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                           const Plan& plan) {
  // A plan that found no route is stored too: the outcome then has `ok` false and the plan's
  // message.
  auto stored = ItineraryToStore(plan);
  store::ReplaceItinerary(conn, org, voyage_id, stored);
  return {stored.ok, static_cast<int>(stored.locks.size()), stored.error_message};
}

}  // namespace

ItineraryOutcome RecomputeItinerary(db::Connection& conn, reference::NetworkHolder& network, const std::string& org,
                                    const std::string& voyage_id) {
  auto plan = PlanNow(conn, network, org, voyage_id);
  // The default outcome has `ok` false, no locks and an empty message, which sets an unknown
  // voyage apart from a plan that failed with a message.
  if (!plan) return {};
  return StorePlan(conn, org, voyage_id, *plan);
}

namespace {

// The planned locks' rows that are the route's lock `lock`: a computed row of the same reference
// lock and leg, each row taken once.
std::optional<std::string> RowOfRouteLock(const std::vector<db::Row>& rows, std::vector<bool>& taken,
                                          const reference::RouteLock& lock) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // `taken` matters when a route passes one lock twice on a leg. For rows A, B, A and route
    // locks A, B, A the matches are rows 0, 1 and 2; without it the second A would overwrite row 0
    // and leave row 2 with its old ETA.
    if (taken[i] || r["source"].AsString() != "computed" || r["lock_ref_id"].AsString() != lock.lock_id) continue;
    if (r["segment_index"].IsNull() || r["segment_index"].AsInt() != lock.segment_index) continue;
    taken[i] = true;
    return r["id"].AsString();
  }
  // A route lock whose row was removed or now refers to another lock has no match, and the caller
  // skips it.
  return std::nullopt;
}

}  // namespace

bool RetimeItinerary(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  auto facts = store::ReadPlanFacts(conn, org, voyage_id);
  auto text = store::RouteTiming(conn, voyage_id);
  auto route = text ? RouteTimingFromJson(*text) : std::nullopt;
  auto departure = facts && facts->departure_at ? ParseIso(*facts->departure_at) : std::nullopt;
  // Tested before the first write, so a false result leaves the ETAs untouched and RefreshEtas can
  // fall back to a new plan.
  if (!route || !departure) return false;
  auto times = TimeRoute(*route, *departure, StopTimings(facts->stops));
  auto rows = store::PlannedLocks(conn, org, voyage_id);
  std::vector<bool> taken(rows.size(), false);
  // `times.locks` runs parallel to `route->locks`, so the route's index picks the time and the
  // matched row receives it.
  for (std::size_t i = 0; i < route->locks.size(); ++i)
    if (auto row = RowOfRouteLock(rows, taken, route->locks[i])) store::SetPlannedLockEta(conn, *row, FormatIso(times.locks[i]));
  // The stop ids come from the same `facts->stops` that gave the timings, which keeps each ETA
  // with its own stop.
  store::SetRouteEtas(conn, voyage_id, FormatIso(times.arrival), StopEtasJson(times, StopIds(facts->stops)));
  return true;
}

void MarkItineraryStale(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id) {
  // The version must move before the job runs: RunItineraryJob does nothing when the version is
  // not above the computed one.
  store::MarkItineraryPending(ctx.db(), ctx.OrgId(), voyage_id);
  queue.Request(ctx, voyage_id);
}

void RefreshEtas(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id) {
  auto versions = store::ItineraryVersionsOf(ctx.db(), ctx.OrgId(), voyage_id);
  // With version 5 and computed 4 a job may already be planning with the old times. Raising the
  // version to 6 makes that job's final check fail, so it plans again with the new ones.
  bool pending = versions && versions->version > versions->computed;
  if (pending || !RetimeItinerary(ctx.db(), ctx.OrgId(), voyage_id)) MarkItineraryStale(ctx, queue, voyage_id);
}

std::optional<std::string> SwapLock(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                    const std::string& planned_id, const reference::Network& net,
                                    const reference::Lock& with) {
  if (auto refusal = SwapRefusal(PlannedLockSet(store::PlannedLockKeysOf(conn, org, voyage_id)), with)) return refusal;
  store::SwapPlannedLock(conn, planned_id, with.name, net.WaterwayName(with.waterway_id), with.isrs, with.id);
  return std::nullopt;
}

ReplanOutcome ReplanThrough(db::Connection& conn, reference::NetworkHolder& network, const std::string& org,
                            const std::string& voyage_id,
                            const std::string& planned_id, const reference::Network& net,
                            const reference::Lock& with) {
  auto planned = store::PlannedLock(conn, org, voyage_id, planned_id);
  if (!planned) return {};
  const auto& row = *planned;
  // A planned lock without a leg is treated as lying on the first one.
  int leg = row["segment_index"].IsNull() ? 0 : static_cast<int>(row["segment_index"].AsInt());
  auto plan = PlanNow(conn, network, org, voyage_id, ViaPlace(with), leg);
  const auto* replaced = ReferenceLockOf(net, {row["lock_ref_id"].AsString(), row["lock_isrs"].AsString()});
  // Without a plan, or when the new route isn't chosen, nothing has been written yet and the swap
  // below starts from the unchanged itinerary.
  if (plan && ChooseReplan(plan->route, with, replaced) == ReplanChoice::kNewRoute) {
    MergeViaLeg(plan->route, leg);
    store::BumpItineraryVersion(conn, voyage_id, false);
    // The facts were read before the bump. If they carried version 7, the voyage is now at 8 and
    // the plan must say 8 as well, or the stored route would still count as pending. A job that
    // planned for 7 sees 8 and drops its result.
    plan->input.version += 1;
    StorePlan(conn, org, voyage_id, *plan);
    return {true, std::nullopt};
  }
  return {false, SwapLock(conn, org, voyage_id, planned_id, net, with)};
}

namespace {

constexpr const char* kItineraryJob = "voyage.itinerary";

// Plans outside the write transaction, then stores only when no change came meanwhile.
// Returns whether a new itinerary was stored.
bool RunItineraryJob(db::Database& database, reference::NetworkHolder& network, const std::string& org,
                     const std::string& voyage_id) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto conn = database.Acquire();
    auto versions = store::ItineraryVersionsOf(*conn, org, voyage_id);
    if (!versions) return false;  // discarded meanwhile
    // Several changes may queue several jobs; the first one computes the latest version and the
    // others end here.
    if (versions->version <= versions->computed) return false;
    auto plan = PlanNow(*conn, network, org, voyage_id);
    if (!plan) return false;
    db::Transaction tx(*conn, true);
    // Read again inside the transaction, because the version may have moved during planning, which
    // runs before the transaction opens.
    auto now = store::LockedItineraryVersion(*conn, voyage_id);
    if (!now) return false;
    if (*now != plan->input.version) continue;  // changed meanwhile: plan again
    StorePlan(*conn, org, voyage_id, *plan);
    tx.Commit();
    // True also when the stored plan holds no fitting route, so viewers are told of the failure
    // too.
    return true;
  }
  // Throwing makes the job fail, which leaves the next try to the runner's backoff.
  throw std::runtime_error("the voyage kept changing while its itinerary was planned");
}

}  // namespace

JobItineraryQueue::JobItineraryQueue(Services& services, reference::NetworkHolder& network) : services_(services) {
  // The job captures the hub and the network by reference and not the queue object, so both must
  // live as long as the runner can run jobs.
  auto& hub = services_.hub;
  services_.capabilities->Jobs().Register(
      {.kind = kItineraryJob,
       .run =
           [&hub, &network](const jobs::Job& job, db::Database& database) {
             auto payload = json::parse(job.payload).as_object();
             std::string voyage_id(payload.at("voyage_id").as_string());
             // The push comes after the commit inside RunItineraryJob, so a client that reloads on
             // it finds the new locks.
             if (RunItineraryJob(database, network, job.organization_id, voyage_id))
               hub.Publish({job.organization_id, std::nullopt,
                            {{"type", "voyage_changed"}, {"voyage_id", voyage_id}, {"change", "itinerary"}},
                            "voyage:view"});
           },
       .backoff = {std::chrono::seconds(5), std::chrono::seconds(30), std::chrono::minutes(2)},
       .max_attempts = 4});
}

void JobItineraryQueue::Request(Context& ctx, const std::string& voyage_id) {
  jobs::Enqueue(ctx.db(), {.kind = kItineraryJob,
                           .payload = json::serialize(json::object{{"voyage_id", voyage_id}}),
                           .organization_id = ctx.OrgId()});
  services_.capabilities->Jobs().Wake();
}

}  // namespace halovarde::voyages
