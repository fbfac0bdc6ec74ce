/*
 * Seeds the demo boat's positions: fixes of its finished voyage in the database, a recording of
 * its running voyage in a file, and the ingest key. Both tracks follow the route computed for
 * their voyage, so the voyages and routes must exist beforehand; without them that step ends
 * quietly. Another run leaves existing fixes and a key still in force alone, but writes the
 * recording anew.
 */
#include "positions/demo.h"

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/clock.h"
#include "core/ids.h"
#include "demo/ids.h"
#include "positions/recording.h"
#include "positions/store.h"
#include "positions/tracker.h"
#include "voyages/voyages.h"

namespace halovarde::positions {

namespace json = boost::json;

namespace {

// Also the mark by which SeedDemoKey finds the keys of earlier runs; after a change of label, keys
// stored under the old one would no longer be revoked.
constexpr const char* kDemoKeyLabel = "Relais de démonstration";

// The voyage's computed route as one line.
std::vector<reference::LonLat> RouteLine(db::Connection& conn, const std::string& voyage_id) {
  // Joins the paths end to end. Without a route the line stays empty, and the callers give up on
  // fewer than two points.
  std::vector<reference::LonLat> line;
  if (auto route = voyages::RouteOf(conn, demo::kShipownerId, voyage_id))
    for (const auto& path : RoutePaths(route->route)) line.insert(line.end(), path.begin(), path.end());
  return line;
}

// The finished voyage sailed from its departure to its arrival, at the speed that fits, with a
// stop of 45 minutes at the third of the way and a night at two thirds.
void SeedFinishedTrack(db::Connection& conn) {
  auto voyage_id = voyages::LatestVoyageId(conn, demo::kShipownerId, demo::kBoatVaillantId, "completed");
  if (!voyage_id) return;
  // Any source already stored for this voyage ends the seeding, so that a second run does not add
  // the track again.
  if (!store::VoyageSources(conn, demo::kShipownerId, *voyage_id).empty()) return;
  auto voyage = voyages::FindVoyageRow(conn, demo::kShipownerId, *voyage_id);
  auto line = RouteLine(conn, *voyage_id);
  if (!voyage || line.size() < 2) return;
  auto from = ParseIso((*voyage)["departure_actual_at"].AsString());
  auto to = ParseIso((*voyage)["arrival_actual_at"].AsString());
  if (!from || !to || *to <= *from) return;
  using namespace std::chrono;
  const double length = reference::PolylineLengthM(line);
  const double short_stop_s = 45 * 60, night_s = 8 * 3600;
  // The stops, 2700 s and 28800 s, come off the voyage time first. A voyage of 20 hours has 72000
  // s, which leaves 40500 s under way; over 162 km that makes 4 m/s.
  const double moving_s = duration_cast<seconds>(*to - *from).count() - short_stop_s - night_s;
  // A voyage no longer than its two stops leaves no time to sail, and the division below needs a
  // positive value.
  if (moving_s <= 0) return;
  const double speed = length / moving_s;  // m/s
  std::vector<StoredFix> fixes;
  double s = 0, waited_short = 0, waited_night = 0;
  // One fix every 30 seconds, until the arrival time or the end of the line, whichever comes
  // first.
  for (auto t = *from; t <= *to && s <= length; t += seconds(30)) {
    // While a stop lasts, the distance stands still and the wait grows by 30 s per fix: 2700 / 30
    // = 90 fixes here, 960 for the night. Once the wait is full the test turns false and the boat
    // sails on.
    bool at_short = s >= length / 3 && waited_short < short_stop_s;
    bool at_night = s >= 2 * length / 3 && waited_night < night_s;
    double step = 30 * speed;
    if (at_short) waited_short += 30, step = 0;
    else if (at_night) waited_night += 30, step = 0;
    auto p = PointAlong(line, s);
    // A knot is 0.514444 m/s, so 4 m/s is about 7.8 knots.
    double knots = step > 0 ? speed / 0.514444 : 0;
    fixes.push_back({{p.at.lat, p.at.lon, time_point_cast<milliseconds>(t), knots, p.bearing_deg, p.bearing_deg},
                     kSourceNmea,
                     step > 0 ? 0 : 5,
                     8.0,
                     *voyage_id});
    // Advanced after the fix is stored, so the first one lies on the departure point.
    s += step;
  }
  store::InsertFixes(conn, demo::kShipownerId, demo::kBoatVaillantId, fixes);
}

// An hour of the running voyage from where it stands, with boats passing, overtaken and moored.
void WriteRecording(db::Connection& conn, const Settings& settings, const std::string& now) {
  auto voyage_id = voyages::LatestVoyageId(conn, demo::kShipownerId, demo::kBoatVaillantId, "in_progress");
  if (!voyage_id) return;
  auto line = RouteLine(conn, *voyage_id);
  if (line.size() < 2) return;
  RecordingPlan plan;
  plan.route = std::move(line);
  // A time that cannot be parsed falls back to the clock.
  plan.start = ParseIso(now).value_or(Now());
  plan.seconds = 3600;
  plan.own_mmsi = "226012340";  // the boat's registered MMSI
  plan.own_name = "LE VAILLANT";
  plan.own_start_fraction = 0.55;
  plan.neighbours = {
      {"227113000", "MARCO POLO", 79, false, false, 5.8, true, 0.60, 40, 0},
      {"227114000", "DANUBE", 80, false, false, 4.2, false, 0.56, -35, 2},
      {"244650123", "SPIRIT OF HOLLAND", 79, false, false, 6.5, true, 0.63, 45, 0},
      {"227115000", "CAPUCINE", 37, true, false, 3.5, false, 0.545, 25, 0},
      {"227116000", "PENICHE JOLIE", 79, false, true, 0, false, 0.57, 60, 0},
      {"227117000", "LES TROIS FRERES", 79, false, true, 0, false, 0.571, 62, 0},
  };
  auto lines = GenerateRecording(plan);
  auto dir = settings.data_dir / "demo";
  // An output stream does not create missing directories, so this has to come before the file is
  // opened.
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / "relay-recording.nmea", std::ios::trunc);
  for (const auto& l : lines) out << l << "\r\n";
}

// The demo relay's key: the configured one, its hash replacing the previous demo key's.
void SeedDemoKey(db::Connection& conn, const Settings& settings, const std::string& now) {
  if (settings.demo_ingest_key.empty()) return;
  std::string hash = Sha256Hex(settings.demo_ingest_key);
  // With the configured key already live there is nothing to replace.
  if (store::FindLiveKey(conn, hash)) return;
  // Revokes before inserting, so the loop cannot meet the new key. Keys of this boat with another
  // label are left as they are.
  for (const auto& k : store::BoatKeys(conn, demo::kShipownerId, demo::kBoatVaillantId))
    if (k.label == kDemoKeyLabel) store::RevokeKey(conn, demo::kShipownerId, demo::kBoatVaillantId, k.id, now);
  store::InsertKey(conn,
                   {.id = NewUuid(),
                    .organization_id = demo::kShipownerId,
                    .boat_id = demo::kBoatVaillantId,
                    .label = std::string(kDemoKeyLabel),
                    .created_at = now},
                   hash, "");
}

}  // namespace

void SeedDemoPositions(DemoSeed& seed, const Settings& settings) {
  SeedFinishedTrack(seed.conn);
  WriteRecording(seed.conn, settings, seed.now);
  SeedDemoKey(seed.conn, settings, seed.now);
}

}  // namespace halovarde::positions
