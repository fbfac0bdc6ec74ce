// Generated relay recordings: the own boat along a route (or moored) and the AIS traffic around
// it, as the tagged NMEA lines a relay would post. What `make run` plays into the demo and what
// the ingest tests and the benchmark feed the service.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"
#include "reference/geo.h"

namespace halovarde::positions {

struct Neighbour {
  std::string mmsi, name;
  int ship_type = 79;  // AIS ship type code
  bool class_b = false;
  bool moored = false;        // at its position with the jitter of a moored receiver
  double speed_knots = 0;     // along the route
  bool upstream = false;      // against the route's direction
  double start_fraction = 0;  // where on the route it starts (or lies moored)
  double side_m = 0;          // offset to the right of the route (negative: left)
  int hazard_cones = 0;       // sends the inland static data with this many cones when > 0
};

struct RecordingPlan {
  std::vector<reference::LonLat> route;  // at least two points
  SystemTime start{};
  int seconds = 3600;
  std::string own_mmsi = "227000001";
  std::string own_name = "DEMO";
  bool own_moored = false;
  double own_speed_knots = 5.5;
  double own_start_fraction = 0;
  double jitter_m = 20;  // radius of a moored receiver's wander
  std::vector<Neighbour> neighbours;
  std::uint32_t seed = 1;
};

// The lines in time order, each with its TAG block receive time.
std::vector<std::string> GenerateRecording(const RecordingPlan& plan);

// The point `distance_m` along the polyline (clamped to its ends) and the bearing of its stretch.
struct RoutePoint {
  reference::LonLat at;
  double bearing_deg = 0;
};
RoutePoint PointAlong(const std::vector<reference::LonLat>& line, double distance_m);

// `p` moved by `metres` towards `bearing_deg` (flat approximation, for short moves).
reference::LonLat Offset(reference::LonLat p, double bearing_deg, double metres);

}  // namespace halovarde::positions
