// The demo's positions (the finished voyage's track with its stops, the relay recording and its
// key), and the on-board relay playing a recording into the real service.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "demo/ids.h"
#include "demo/seed.h"
#include "positions_fixture.h"
#include "voyages/voyages.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
namespace fs = std::filesystem;
using namespace positions;

// The same value goes into the service's settings and into the ingest call, so the two must match
// for the batch to be accepted.
const char* const kDemoKey = "cle-de-demonstration-du-relais-0123456789";

// The key has to be in the options, because the base class builds the service from them before
// this fixture's constructor body runs.
TestServiceOptions WithDemoKey() {
  return {.adjust_settings = [](Settings& s) { s.demo_ingest_key = kDemoKey; }};
}

// Runs the real seeding code against the test service's own database and modules, then lets the
// tests look at the outcome over HTTP.
class DemoPositions : public PositionsTest {
 protected:
  DemoPositions() : PositionsTest(WithDemoKey()) { RecordSecret("demo ingest key", kDemoKey); }
  // Feeds the password to the seeder through std::cin and captures what it prints. Safe to call
  // more than once in a test.
  void Seed() {
    std::istringstream in("mot de passe de démo\n");
    // std::cin is global and `in` is local, so the old buffer must be put back before this
    // function returns. That happens ahead of the ASSERT, which would leave early on a failure.
    auto* previous = std::cin.rdbuf(in.rdbuf());
    ::testing::internal::CaptureStdout();
    int rc = demo::SeedDemo(svc.app().database(), svc.app().modules(), {"--password-stdin"});
    ::testing::internal::GetCapturedStdout();
    std::cin.rdbuf(previous);
    ASSERT_EQ(rc, 0);
  }
  // The latest voyage of the demo boat with that status, or empty when there is none.
  std::optional<std::string> VoyageOf(const std::string& status) {
    auto conn = svc.app().database().Acquire();
    return voyages::LatestVoyageId(*conn, demo::kShipownerId, demo::kBoatVaillantId, status);
  }
};

// Checks the seeded data from both ends: the completed voyage against its computed route, then the
// running voyage by posting its recording as a relay would.
TEST_F(DemoPositions, TheFinishedVoyageHasItsTrackAndStopsAndTheRunningOneItsRecording) {
  Seed();
  Seed();  // a second run adds no second track
  std::string owner = svc.TokenFor(demo::kShipownerId, kPositionRights);
  auto finished = VoyageOf("completed");
  ASSERT_TRUE(finished);
  auto trace = Get("/api/voyages/" + *finished + "/trace?compact=1", owner);
  EXPECT_GT(Num(trace.at("point_count")), 100);
  auto stats = Get("/api/voyages/" + *finished + "/gps-statistics", owner);
  const auto& stops = stats.at("stops").as_array();
  // Must be an ASSERT, since the next lines index both stops. The whole reply is printed on
  // failure.
  ASSERT_EQ(stops.size(), 2u) << json::serialize(stats);
  EXPECT_NEAR(Num(stops[0].at("minutes")), 45, 1);
  // 480 minutes is a stop of eight hours; one minute of slack is allowed either way.
  EXPECT_NEAR(Num(stops[1].at("minutes")), 480, 1);
  // The track follows the computed route's line.
  double route_km = 0;
  auto map = Get("/api/voyages/" + *finished + "/route-map", owner);
  ASSERT_TRUE(map.at("route").is_object()) << json::serialize(map);
  // Each path is measured on its own, so a gap between two paths adds nothing to the length.
  // Points are longitude first.
  for (const auto& path : map.at("route").at("paths").as_array()) {
    std::vector<reference::LonLat> line;
    for (const auto& p : path.as_array()) line.push_back({Num(p.at(0)), Num(p.at(1))});
    route_km += reference::PolylineLengthM(line) / 1000;
  }
  // The tolerance is one percent of the route: for 200 km, the track may differ by 2 km.
  EXPECT_NEAR(Num(stats.at("real_distance_km")), route_km, route_km * 0.01);

  // The recording of the running voyage, posted with the demo key, moves the boat.
  std::ifstream in(svc.data_dir() / "demo" / "relay-recording.nmea");
  ASSERT_TRUE(in) << "no recording";
  std::vector<std::string> lines;
  // The size is tested before getline, so at most 600 lines are taken and a shorter recording
  // simply ends the loop.
  for (std::string l; lines.size() < 600 && std::getline(in, l);) lines.push_back(l);
  // The empty batch id means no Idempotency-Key header is sent.
  auto res = Ingest(lines, "", kDemoKey);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_GT(Num(res.Json().at("stored")), 50);
  auto running = VoyageOf("in_progress");
  ASSERT_TRUE(running);
  auto progress = Get("/api/voyages/" + *running + "/progress", owner);
  EXPECT_FALSE(progress.at("progress").at("last_position_at").is_null());
  // The box is centred on the boat's current position, 0.2 degrees to each side. A boat at
  // longitude 2.3 and latitude 48.9 gives 2.1,48.7,2.5,49.1, in the order west, south, east,
  // north.
  auto nearby = Get(
      "/api/ais/nearby/snapshot?bbox=" +
          [&] {
            auto p =
                Get("/api/boats/" + std::string(demo::kBoatVaillantId) + "/current-position", owner).at("position");
            double lat = Num(p.at("latitude")), lng = Num(p.at("longitude"));
            return std::to_string(lng - 0.2) + "," + std::to_string(lat - 0.2) + "," + std::to_string(lng + 0.2) + "," +
                   std::to_string(lat + 0.2);
          }() +
          "&source_boat_id=" + demo::kBoatVaillantId,
      owner);
  EXPECT_GE(nearby.at("boats").as_array().size(), 5u);
}

// The relay binary beside the test binary's build folder.
fs::path RelayBinary() {
  // Goes up two levels from the running executable: /build/tests/t leads to
  // /build/tools/nmea-relay/nmea-relay. It relies on Linux's /proc.
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/nmea-relay/nmea-relay";
}

// Runs the relay as a separate process against the service's real port, then reads the trace to
// see what arrived.
TEST_F(PositionsTest, TheRelayPlaysARecordingIntoTheIngestInOrder) {
  std::string voyage = RunningVoyage();
  // The process id keeps test processes running at the same time out of each other's files.
  auto dir = fs::temp_directory_path() / ("relay-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    // The enclosing block closes both files, which flushes them before the relay is started.
    std::ofstream(dir / "key") << key << "\n";
    std::ofstream rec(dir / "recording.nmea");
    // Three fixes a second apart, recorded a while ago: the relay plays them from now.
    auto start = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) -
                 std::chrono::hours(3);
    for (int i = 0; i < 3; ++i) {
      Fix f{48.9 + i * 0.0002, 2.3, start + std::chrono::seconds(i), 5.0, 0.0, 0.0};
      rec << Tagged(f.at.time_since_epoch().count(), RmcSentence(f)) << "\r\n";
    }
  }
  auto relay = RelayBinary();
  ASSERT_TRUE(fs::exists(relay)) << relay;
  // Paths are in single quotes because std::system hands the line to a shell, which would split
  // them at spaces.
  std::string command = "'" + relay.string() + "' --service http://127.0.0.1:" + std::to_string(svc.port()) +
                        " --key-file '" + (dir / "key").string() + "' --replay '" + (dir / "recording.nmea").string() +
                        "' --spool '" + (dir / "spool").string() + "' --interval 100";
  // Blocks until the relay exits, so the trace is read only after it has finished.
  int rc = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  auto trace = Get("/api/voyages/" + voyage + "/trace");
  ASSERT_EQ(Num(trace.at("point_count")), 3);
  // Replayed at the time they are played, in order.
  const auto& points = trace.at("segments").at(0).as_array();
  // Compares the timestamps as text, which orders ISO times of one fixed format correctly. Equal
  // times fail as well.
  for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(Str(points[i - 1].at("at")), Str(points[i].at("at")));
  // The third fix has i = 2, so its latitude is 48.9 + 2 * 0.0002 = 48.9004.
  EXPECT_NEAR(Num(points[2].at("lat")), 48.9004, 1e-6);
  // Passes when the spool file is absent or empty; bytes left in it fail the test.
  EXPECT_FALSE(fs::exists(dir / "spool" / "spool.nmea") && fs::file_size(dir / "spool" / "spool.nmea") > 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace halovarde::testing
