// The planned itinerary of a voyage: the locks along the route the planner finds for the boat's
// dimensions and effective draught through departure, stops and arrival. A write that changes
// what the route depends on marks the itinerary stale (in its own transaction) and asks the
// queue for a recompute; the write answers at once and the queue's worker stores the new locks
// and pushes `voyage_changed` (change "itinerary") when they are ready.
//
// These functions plan (itinerary_planner.h) and store (store.h); they answer no HTTP.
#pragma once
#include <optional>
#include <string>

#include "core/context.h"
#include "core/db/database.h"
#include "reference/network.h"
#include "reference/reference_service.h"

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
// Marks the voyage's current itinerary version as computed. An unknown voyage stores nothing.
ItineraryOutcome RecomputeItinerary(db::Connection& conn, reference::NetworkHolder& network,
                                    const std::string& organization_id, const std::string& voyage_id);

// Times the stored route again from the voyage's departure (the actual one once under way) and
// stops, without planning it again, in the caller's transaction: the computed locks, the stops
// and the arrival take their new ETAs; a lock added or edited by hand keeps its own. False when
// no fitting route is stored (nothing to time).
bool RetimeItinerary(db::Connection& conn, const std::string& organization_id, const std::string& voyage_id);

// Bumps the voyage's itinerary version (status "pending") in the request's transaction and asks
// the queue.
void MarkItineraryStale(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id);

// After a change of times only (the start, a stop's planned or actual time or laytime), in the
// request's transaction: times the stored route again (RetimeItinerary); while a plan is pending
// (it may have read the old times) or when no route is stored, marks the itinerary stale instead.
// The caller's own `voyage_changed` tells of the change.
void RefreshEtas(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id);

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

// Puts the reference lock `with` in the place of the planned lock `planned_id`; the message
// (for `withIsrs`) when the itinerary already passes `with`.
std::optional<std::string> SwapLock(db::Connection& conn, const std::string& organization_id,
                                    const std::string& voyage_id, const std::string& planned_id,
                                    const reference::Network& net, const reference::Lock& with);

// What a replan did: stored the route through the new lock, or swapped it in place.
struct ReplanOutcome {
  bool recalculated = false;
  std::optional<std::string> refusal;  // the swap's refusal (for `withIsrs`); nothing was written
};
// Plans the voyage through `with` on the leg of the planned lock `planned_id`; keeps that route
// when it passes `with` and avoids the replaced lock, else swaps the lock in place.
ReplanOutcome ReplanThrough(db::Connection& conn, reference::NetworkHolder& network, const std::string& organization_id,
                            const std::string& voyage_id, const std::string& planned_id, const reference::Network& net,
                            const reference::Lock& with);

}  // namespace halovarde::voyages
