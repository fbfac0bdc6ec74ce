// The planned itinerary of a voyage: the locks along the route the planner finds for the boat's
// dimensions and effective draught through departure, stops and arrival. A write that changes
// what the route depends on marks the itinerary stale (in its own transaction) and asks the
// queue for a recompute; the write answers at once and the queue's worker stores the new locks
// and pushes `voyage_changed` (change "itinerary") when they are ready.
#pragma once
#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/context.h"
#include "core/db/database.h"
#include "core/http/router.h"
#include "reference/route_planner.h"
#include "voyages/providers.h"

namespace halovarde::voyages {

// Where recompute requests go: called inside the write's transaction, so the request exists
// exactly when the write commits.
class ItineraryQueue {
 public:
  virtual ~ItineraryQueue() = default;
  virtual void Request(Context& ctx, const std::string& voyage_id) = 0;
};

// What a recompute stored.
struct ItineraryOutcome {
  bool ok = false;
  int inserted_count = 0;
  std::string error_message;  // French; empty when ok
};

// Plans the voyage's route now and replaces its computed locks, in the caller's transaction.
// `via` adds one more place (a lock's ISRS code) as a waypoint on leg `via_leg` (from 0).
// Marks the voyage's current itinerary version as computed.
ItineraryOutcome RecomputeItinerary(db::Connection& conn, reference::NetworkHolder& network,
                                    const std::string& organization_id, const std::string& voyage_id,
                                    const std::string& via = "", int via_leg = -1);

// Bumps the voyage's itinerary version (status "pending") in the request's transaction and asks
// the queue.
void MarkItineraryStale(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id);

// Requests as jobs of the shared job runner ("voyage.itinerary"): durable, retried, and run by
// whichever service instance claims them. The job stores the route for the version it planned
// and pushes `voyage_changed`; a job for a version already computed does nothing.
class JobItineraryQueue : public ItineraryQueue {
 public:
  // Registers the job kind on the services' runner (before it starts); the job plans on `network`.
  JobItineraryQueue(Services& services, reference::NetworkHolder& network);
  void Request(Context& ctx, const std::string& voyage_id) override;

 private:
  Services& services_;
};

// Opening hours on the (UTC) day of `when` from a lock's pattern ("24/7", "Mo-Sa 07:00-18:00",
// rules joined by ";"): {is_24h, closed, open_from, open_to, windows: [{start, end, status}]};
// nothing for an empty or unreadable pattern.
std::optional<boost::json::object> LockHoursOnDay(const std::string& pattern, SystemTime when);

void RegisterItineraryRoutes(http::Router& router, std::shared_ptr<ItineraryQueue> queue, VoyagePorts ports);

}  // namespace halovarde::voyages
