// Route planning on the waterway network: the shortest route through the voyage's places in
// order that the boat's dimensions allow, with its locks (ETAs, leg, opening hours), bridges,
// geometry, distance and duration, or the reason no route fits. Times are sailing and passage
// minutes from departure; the voyage adds its calls and the waits at closed locks. `RoutePlanner` is the seam for another
// engine: the service asks this interface, never a particular planner.
#pragma once
#include "reference/geo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halovarde::reference {

class Network;

struct BoatDimensions {
  std::optional<double> length_m, beam_m, draught_m, air_draught_m;
};

// A place of the voyage: a position, or a reference text (port or lock id, ISRS code,
// UN/LOCODE, or name) that the network resolves.
struct Waypoint {
  std::optional<LonLat> position;
  std::string place;
  std::string label;  // shown in messages; defaults to the place or the position
};

struct RouteRequest {
  std::vector<Waypoint> waypoints;  // departure, stops in order, arrival (at least two)
  BoatDimensions boat;
  double max_snap_m = 5000;  // how far a position may lie from the waterway axis
};

struct RouteLock {
  int sequence = 0;  // 1-based along the whole route
  int lock = -1;     // index in the dataset
  std::string lock_id, isrs, name, waterway_id, waterway_name;
  int segment_index = 0;  // leg of the voyage, from 0
  double distance_from_start_km = 0;
  double eta_minutes = 0;  // from departure, on arrival at the lock, without waits or stops
  double passage_minutes = 0;
  std::string hours_pattern;  // the lock's opening hours (Lock::hours_pattern); empty: not known
  LonLat position;
};

struct RouteBridge {
  int bridge = -1;
  std::string bridge_id, name, waterway_id;
  std::optional<int> clearance_cm;
  bool movable = false;
  int segment_index = 0;
  double distance_from_start_km = 0;
  LonLat position;
};

struct RouteLeg {
  std::string from, to;
  double distance_km = 0;
  double duration_minutes = 0;
  int lock_count = 0;
};

// Why a route does not fit: one limit of the way against one dimension of the boat.
struct RouteObstacle {
  std::string kind;       // "lock", "bridge", "waterway"
  std::string id, name;
  std::string dimension;  // "length", "beam", "draught", "air_draught"
  double limit_m = 0, boat_m = 0;
  std::string message;    // French
};

struct RouteResult {
  bool ok = false;
  // "TOO_FEW_WAYPOINTS", "UNKNOWN_PLACE", "OFF_NETWORK", "NO_CONNECTION", "DIMENSIONS"
  std::string error_code;
  std::string error_message;  // French, for the user
  std::vector<RouteObstacle> obstacles;
  std::string engine;
  double distance_km = 0;
  double duration_minutes = 0;
  std::vector<RouteLeg> legs;
  std::vector<RouteLock> locks;
  std::vector<RouteBridge> bridges;
  std::optional<RouteBridge> lowest_bridge;  // lowest fixed bridge with a known clearance
  std::vector<std::vector<LonLat>> paths;    // one polyline per leg
  std::optional<BBox> bbox;
  std::vector<std::string> waterway_ids;     // in route order, each once
};

// Cruising speed by CEMT class and lock passage times.
struct SpeedModel {
  double SpeedKmh(const std::string& cemt_class, std::optional<double> waterway_speed) const;
  // Minutes to pass a lock, from its largest chamber's length.
  double LockMinutes(std::optional<double> chamber_length_m) const;
};

class RoutePlanner {
 public:
  virtual ~RoutePlanner() = default;
  virtual std::string Engine() const = 0;
  // Never throws for bad input: the result says what is wrong.
  virtual RouteResult Plan(const RouteRequest& request) const = 0;
};

// The planner over the reference network. Keeps the network alive while it exists.
std::unique_ptr<RoutePlanner> MakeGraphRoutePlanner(std::shared_ptr<const Network> network,
                                                    SpeedModel speeds = {});

// Clearance verdict of a bridge for a boat (centimetres): "unknown" without air draught,
// "blocked" below it, "lower" when it passes only lowered (below the maximum), "tight" with
// under 30 cm to spare, else "ok".
std::string BridgeVerdict(int clearance_cm, std::optional<int> air_draught_cm,
                          std::optional<int> air_draught_max_cm);

}  // namespace halovarde::reference
