/*
 * Builds Boost.JSON trees from a planned route or a lock record; turning them into text is left to
 * the caller. A route is converted from its result alone, whereas a lock also needs the network,
 * for its waterway's name and the closest gauging station. Optional numbers without a value become
 * null while their key stays, so the set of keys does not depend on the data. Computed distances
 * and durations are rounded on the way out, and the source structures are left unchanged.
 */
#include "reference/to_json.h"

#include <boost/json.hpp>

#include <cmath>

namespace halovarde::reference {
namespace json = boost::json;
namespace {

json::array Coordinates(const std::vector<LonLat>& line) {
  json::array out;
  // Longitude comes first, as in GeoJSON, although LonLat fields elsewhere are written as separate
  // latitude and longitude keys. Six decimals of a degree are about 0.11 m of latitude.
  for (LonLat p : line) out.push_back(json::array{RoundTo(p.lon, 6), RoundTo(p.lat, 6)});
  return out;
}

// Serves both the list of bridges and the lowest bridge of a route, so the two have the same
// shape. An unknown clearance is null, which keeps it apart from a clearance of 0.
json::value BridgeJson(const RouteBridge& b) {
  return json::object{{"id", b.bridge_id},
                      {"name", b.name},
                      {"waterway_id", b.waterway_id},
                      {"clearance_cm", b.clearance_cm ? json::value(*b.clearance_cm) : json::value(nullptr)},
                      {"movable", b.movable},
                      {"segment_index", b.segment_index},
                      {"distance_km", RoundTo(b.distance_from_start_km, 3)},
                      {"latitude", b.position.lat},
                      {"longitude", b.position.lon}};
}

}  // namespace

double RoundTo(double v, int decimals) {
  // Scales, rounds to a whole number and scales back: 12.3456 with 3 decimals goes through 12345.6
  // and 12346 to 12.346. Halves go away from zero, so -0.5 with 0 decimals gives -1.
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

// Only an absent value becomes null; a present but empty string stays "".
json::value Nullable(const std::optional<std::string>& text) { return text ? json::value(*text) : json::value(nullptr); }

// The lock should belong to the dataset of `net`, since the waterway name is looked up there by
// the lock's waterway id.
json::object LockToJson(const Network& net, const Lock& l) {
  auto opt = [](const std::optional<double>& v) { return v ? json::value(*v) : json::value(nullptr); };
  // Lock records hold plain strings, so empty is what marks a missing value here, unlike in
  // Nullable, where the optional does.
  auto text = [](const std::string& s) { return s.empty() ? json::value(nullptr) : json::value(s); };
  json::array chambers;
  // A lock without chambers gives an empty array, not null.
  for (const Chamber& c : l.chambers) chambers.push_back(json::object{{"length_m", c.length_m}, {"width_m", c.width_m}});
  // Some keys differ from the field names, such as draft_max_m for draught_max_m and contact_phone
  // for phone; readers of the JSON depend on the keys.
  json::object out{{"id", l.id},
                   {"name", l.name},
                   {"euris_isrs", text(l.isrs)},
                   {"waterway", net.WaterwayName(l.waterway_id)},
                   {"waterway_id", text(l.waterway_id)},
                   {"latitude", l.position.lat},
                   {"longitude", l.position.lon},
                   {"pk_km", opt(l.pk_km)},
                   {"country_code", text(l.country)},
                   {"commune", text(l.commune)},
                   {"lock_type", l.lock_type},
                   {"chambers", std::move(chambers)},
                   {"length_max_m", opt(l.length_max_m)},
                   {"width_max_m", opt(l.width_max_m)},
                   {"draft_max_m", opt(l.draught_max_m)},
                   {"fall_max_m", opt(l.fall_m)},
                   {"manager", text(l.manager)},
                   {"vhf_channel", text(l.vhf_channel)},
                   {"contact_phone", text(l.phone)},
                   {"hours_pattern", text(l.hours_pattern)},
                   {"source", text(l.source)}};
  // The gauging station nearest to the lock, for its water level.
  const auto stations = net.NearestStations(l.position, 1, 30000);
  // The search may find no station, so this test has to come before stations[0] is read. The key
  // is written as null in that case rather than left out.
  if (stations.empty()) {
    out["nearest_station"] = nullptr;
  } else {
    // The hit's item is a position in the stations of this network's dataset, so it must be
    // resolved against the same network that was searched.
    const GaugingStation& s = net.dataset().stations[stations[0].item];
    // The distance is rounded to a whole metre and written as an integer: 1234.6 becomes 1235.
    out["nearest_station"] = json::object{{"code", s.code}, {"name", s.name}, {"provider", s.provider},
                                          {"measures", s.measures}, {"distance_m", std::lround(stations[0].distance_m)}};
  }
  return out;
}

// A refused route takes the same path as a planned one: lists with no entries come out as empty
// arrays, and `ok` with the error fields tells the cases apart.
json::object RouteToJson(const RouteResult& r) {
  json::array obstacles, legs, locks, bridges, paths, waterways;
  for (const auto& o : r.obstacles)
    obstacles.push_back(json::object{{"kind", o.kind}, {"id", o.id}, {"name", o.name}, {"dimension", o.dimension},
                                     {"limit_m", o.limit_m}, {"boat_m", o.boat_m}, {"message", o.message}});
  // Legs are rounded one by one, as is the total, so the rounded legs may not add up exactly: two
  // legs of 1.0004 km give 1.0 each, but a total of 2.001.
  for (const auto& l : r.legs)
    legs.push_back(json::object{{"from", l.from}, {"to", l.to}, {"distance_km", RoundTo(l.distance_km, 3)},
                                {"duration_minutes", RoundTo(l.duration_minutes, 1)}, {"lock_count", l.lock_count}});
  // Order follows the result's list. A lock passed twice appears twice, told apart by its
  // sequence_order and segment_index, so lock_id is not a unique key here.
  for (const auto& l : r.locks)
    locks.push_back(json::object{{"sequence_order", l.sequence},
                                 {"lock_id", l.lock_id},
                                 {"isrs", l.isrs},
                                 {"name", l.name},
                                 {"waterway", l.waterway_name},
                                 {"waterway_id", l.waterway_id},
                                 {"segment_index", l.segment_index},
                                 {"distance_km", RoundTo(l.distance_from_start_km, 3)},
                                 {"eta_minutes", RoundTo(l.eta_minutes, 1)},
                                 {"passage_minutes", l.passage_minutes},
                                 {"latitude", l.position.lat},
                                 {"longitude", l.position.lon}});
  for (const auto& b : r.bridges) bridges.push_back(BridgeJson(b));
  // One coordinate array per path, kept separate rather than joined into a single line.
  for (const auto& p : r.paths) paths.push_back(Coordinates(p));
  for (const auto& w : r.waterway_ids) waterways.push_back(json::value(w));
  // The geometry sits in its own object under "route", while distances, legs and locks stay at the
  // top level.
  json::object route{{"paths", std::move(paths)}};
  // West, south, east, north is the GeoJSON order for a bounding box. The values are not rounded,
  // unlike the path coordinates, and a result without a box gives null.
  route["bbox"] = r.bbox ? json::value(json::array{r.bbox->west, r.bbox->south, r.bbox->east, r.bbox->north})
                         : json::value(nullptr);
  // The arrays are moved into the object to spare a copy and must not be read after this point.
  // Empty error texts become null, so a reader can test for null instead of "".
  return json::object{{"ok", r.ok},
                      {"engine", r.engine},
                      {"error_code", r.error_code.empty() ? json::value(nullptr) : json::value(r.error_code)},
                      {"error_message", r.error_message.empty() ? json::value(nullptr) : json::value(r.error_message)},
                      {"obstacles", std::move(obstacles)},
                      {"distance_km", RoundTo(r.distance_km, 3)},
                      {"duration_minutes", RoundTo(r.duration_minutes, 1)},
                      {"legs", std::move(legs)},
                      {"locks", std::move(locks)},
                      {"bridges", std::move(bridges)},
                      {"lowest_bridge", r.lowest_bridge ? BridgeJson(*r.lowest_bridge) : json::value(nullptr)},
                      {"route", std::move(route)},
                      {"waterways", std::move(waterways)}};
}

}  // namespace halovarde::reference
