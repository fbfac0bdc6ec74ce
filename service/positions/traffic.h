// The boats the organisation's transponders hear around them, in memory only (nothing of them
// is stored): one record per organisation and MMSI, merged from every message received, with
// the boats that received it. Thread-safe.
#pragma once
#include <boost/json/object.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"
#include "positions/ais.h"

namespace halovarde::positions {

struct NearbyBoat {
  std::string mmsi;
  std::optional<std::string> name, eni, callsign, destination, eta_inland;
  std::optional<double> lat, lng, sog_kn, cog_deg, length_m, beam_m, draught_m;
  std::optional<int> heading_deg, navigation_status, hazard_cones, inland_ship_type, ship_type_code;
  std::optional<bool> loaded;
  std::optional<char> ais_class;
  std::optional<SystemTime> last_position_at;
};

// The answer's form of a boat (members absent when unknown; `heading_deg` 511 never appears).
boost::json::object NearbyBoatJson(const NearbyBoat& boat);

struct Box {
  double west = 0, south = 0, east = 0, north = 0;
  bool Contains(double lat, double lng) const { return lng >= west && lng <= east && lat >= south && lat <= north; }
};

class TrafficSet {
 public:
  // Boats not heard for `expiry` leave the set.
  explicit TrafficSet(std::chrono::milliseconds expiry = std::chrono::minutes(5)) : expiry_(expiry) {}

  // Merges a message `receiver_boat_id` of `org` heard at `at`. True when the boat has a position
  // and its answer changed.
  bool Apply(const std::string& org, const std::string& receiver_boat_id, const AisMessage& m, SystemTime at);

  struct Query {
    std::optional<Box> box;
    std::optional<std::string> receiver_boat_id;  // only what this boat heard
    std::set<std::string> exclude_mmsi;           // the own boat's
  };
  // The organisation's boats with a position heard within the expiry, by MMSI.
  std::vector<NearbyBoat> Snapshot(const std::string& org, const Query& query, SystemTime now) const;
  // The boats among `mmsis` as Snapshot would answer them.
  std::vector<NearbyBoat> Select(const std::string& org, const std::vector<std::string>& mmsis, SystemTime now) const;
  // Forgets what expired. Returns how many records left.
  std::size_t Expire(SystemTime now);

 private:
  struct Entry {
    NearbyBoat boat;
    std::map<std::string, SystemTime> heard_by;         // receiver boat → last message
    std::vector<std::pair<SystemTime, double>> speeds;  // reported SOGs of the last minute
  };
  bool Live(const Entry& e, SystemTime now) const;

  std::chrono::milliseconds expiry_;
  mutable std::mutex mu_;
  std::map<std::string, std::map<std::string, Entry>> by_org_;
};

}  // namespace halovarde::positions
