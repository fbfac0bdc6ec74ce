// The planned itinerary of a voyage: the locks along the route the planner finds for the boat's
// dimensions and effective draught through departure, stops and arrival. A write that changes
// what the route depends on marks the itinerary stale (in its own transaction) and asks the
// queue for a recompute; the write answers at once and the queue's worker stores the new locks
// and pushes `voyage_changed` (change "itinerary") when they are ready.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/context.h"
#include "core/db/database.h"
#include "core/http/router.h"
#include "reference/route_planner.h"

namespace halovarde::voyages {

// Where recompute requests go. The in-process worker below is one; a job runner can be another.
class ItineraryQueue {
 public:
  virtual ~ItineraryQueue() = default;
  virtual void Request(const std::string& organization_id, const std::string& voyage_id) = 0;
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
ItineraryOutcome RecomputeItinerary(db::Connection& conn, const std::string& organization_id,
                                    const std::string& voyage_id, const std::string& via = "", int via_leg = -1);

// Bumps the voyage's itinerary version (status "pending") in the request's transaction and asks
// the queue; the worker retries briefly until the request's commit is visible.
void MarkItineraryStale(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id);

// One background thread, requests deduplicated per voyage. Stops (and joins) when destroyed.
// At construction it queues every voyage whose itinerary is still pending (after a restart).
class ItineraryWorker : public ItineraryQueue {
 public:
  explicit ItineraryWorker(Services& services);
  ~ItineraryWorker() override;
  void Request(const std::string& organization_id, const std::string& voyage_id) override;

 private:
  void Run();
  bool RunOne(const std::string& org, const std::string& voyage_id);

  Services& services_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::pair<std::string, std::string>> queue_;
  std::set<std::string> queued_;
  bool stopping_ = false;
  std::thread thread_;
};

void RegisterItineraryRoutes(http::Router& router, std::shared_ptr<ItineraryQueue> queue);

}  // namespace halovarde::voyages
