// The positions subsystem at run time: the ingest of relay batches, the traffic set, the
// current position and track reads the other subsystems get through their ports, and the live
// events a fix raises. One per App; thread-safe.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "core/context.h"
#include "fleet/providers.h"
#include "journal/providers.h"
#include "positions/ingest.h"
#include "positions/providers.h"
#include "positions/store.h"
#include "positions/traffic.h"
#include "reference/geo.h"
#include "reference/reference_service.h"

namespace halovarde::positions {

// The polylines of a computed route as the voyages store it (the planner's answer, its
// `route.paths` of [longitude, latitude] points); malformed points are left out.
std::vector<std::vector<reference::LonLat>> RoutePaths(const boost::json::value& stored_route);

struct IngestAnswer {
  BatchOutcome outcome;
  std::int64_t stored = 0;
};

// The live events: "boat_position" (boat:view) for each batch's latest accepted fix,
// "lock_proximity" (boat:view) when the boat comes within 250 m of a lock of its voyage or leaves
// it by 600 m, "ais_nearby" (voyage:view) with the traffic a batch changed.
inline constexpr double kLockEnterM = 250, kLockLeaveM = 600;

class Tracker {
 public:
  Tracker(reference::NetworkHolder& network, PositionProviders& providers) : network_(network), providers_(providers) {}

  // Reads a relay batch of the key's boat on the request's transaction: stores the accepted fixes
  // and the own AIS data, merges the traffic and queues the live events on `ctx`.
  IngestAnswer Ingest(Context& ctx, const store::IngestKey& key, const std::vector<std::string>& lines);
  // Records fixes of another source (the AIS feed) the same way.
  std::int64_t Record(Context& ctx, const std::string& boat_id, std::vector<StoredFix> fixes);

  std::optional<fleet::PositionFix> Current(db::Connection& conn, const std::string& org, const std::string& boat_id);
  std::optional<fleet::AisStatic> Static(db::Connection& conn, const std::string& org, const std::string& boat_id);
  // The voyage's fixes of its best recorded source, in time order.
  std::vector<StoredFix> VoyageTrack(db::Connection& conn, const std::string& org, const std::string& voyage_id);
  journal::TrackSource::Track TrackForProgress(db::Connection& conn, const std::string& org,
                                               const std::string& voyage_id);

  TrafficSet& traffic() { return traffic_; }
  PositionProviders& providers() { return providers_; }
  reference::NetworkHolder& network() { return network_; }

  // The ports the fleet and the journal read positions through (they live as long as the tracker).
  std::shared_ptr<fleet::PositionReader> reader();
  std::shared_ptr<journal::TrackSource> track_source();

 private:
  // Where the running voyage would be on its computed route at `now`, had it kept its planned
  // times (the share of the time from the actual departure to the planned arrival): the last
  // resort, when no source recorded anything.
  std::optional<StoredFix> PlannedRouteEstimate(db::Connection& conn, const std::string& org,
                                                const std::string& boat_id, SystemTime now);
  void PublishFix(Context& ctx, const std::string& boat_id, const StoredFix& fix);
  void CheckLockProximity(Context& ctx, const std::string& boat_id, const StoredFix& fix);
  void PublishTraffic(Context& ctx, const std::string& receiver, const std::vector<std::string>& changed);

  reference::NetworkHolder& network_;
  PositionProviders& providers_;
  TrafficSet traffic_;
  std::mutex mu_;
  std::map<std::string, std::string> near_lock_;  // boat → the planned lock it is near
  std::atomic<std::uint64_t> batches_{0};
};

}  // namespace halovarde::positions
