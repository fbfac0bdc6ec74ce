// Plausible fixes, speed, trace segments, stops and statistics of a track.
#include <gtest/gtest.h>

#include <chrono>

#include "positions/recording.h"
#include "positions/sources.h"
#include "positions/track.h"

namespace halovarde::positions {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

const SystemTime kNow = SystemTime(milliseconds(1'767'268'800'000));

// Course and heading stay empty, since none of the rules tested here reads them.
Fix At(double lat, double lon, SystemTime t, std::optional<double> sog = std::nullopt) {
  return {lat, lon, t, sog, std::nullopt, std::nullopt};
}

TEST(TrackRules, ImplausibleFixesAreRefusedWithTheirReason) {
  // Ten seconds before now, so a case at kNow has a step of 10 s to be judged by.
  const Fix previous = At(49.0, 2.0, kNow - seconds(10));
  // 0.001° of latitude is 111 m.
  struct Case {
    const char* what;
    Fix fix;
    std::optional<Fix> previous;
    FixVerdict verdict;
  } cases[] = {
      {"the next fix 55 m on", At(49.0005, 2.0, kNow), previous, FixVerdict::kAccepted},
      {"a first fix", At(49.0, 2.0, kNow), std::nullopt, FixVerdict::kAccepted},
      {"0/0", At(0, 0, kNow), previous, FixVerdict::kNullIsland},
      {"latitude 91", At(91, 2.0, kNow), previous, FixVerdict::kOutOfRange},
      {"longitude -181", At(49, -181, kNow), previous, FixVerdict::kOutOfRange},
      {"not a number", At(std::nan(""), 2.0, kNow), previous, FixVerdict::kOutOfRange},
      {"an hour ahead", At(49.0005, 2.0, kNow + minutes(60)), previous, FixVerdict::kFuture},
      {"a minute ahead (clock drift)", At(49.0005, 2.0, kNow + minutes(1)), previous, FixVerdict::kAccepted},
      {"the same instant", At(49.0005, 2.0, kNow - seconds(10)), previous, FixVerdict::kDuplicate},
      {"an earlier instant", At(49.0005, 2.0, kNow - seconds(20)), previous, FixVerdict::kDuplicate},
      {"a 20 km jump in 10 s", At(49.18, 2.0, kNow), previous, FixVerdict::kImpossibleSpeed},
      {"20 km after an hour", At(49.18, 2.0, kNow), At(49.0, 2.0, kNow - minutes(60)), FixVerdict::kAccepted},
      {"jitter of 120 m in 1 s", At(49.00108, 2.0, kNow - seconds(9)), previous, FixVerdict::kAccepted},
      {"a reported 40 kn", At(49.0005, 2.0, kNow, 40.0), previous, FixVerdict::kImpossibleSpeed},
  };
  // The limit of 25 kn is 12.9 m/s. 20 km in 10 s is 2000 m/s and is refused, while the same 20 km
  // in an hour is 5.6 m/s. 120 m in 1 s would be too fast as well, but it lies under the 150 m
  // jitter allowance, so its speed is not judged.
  for (const auto& c : cases) EXPECT_EQ(CheckFix(c.fix, c.previous, kNow), c.verdict) << c.what;
}

TEST(TrackRules, SpeedIsTheReportedSpeedOverTheLastMinuteNotTheJitter) {
  std::vector<Fix> fixes;
  // A minute and a half reporting 6 kn, then 30 s reporting 4 kn; positions jump about wildly.
  for (int s = 0; s <= 120; s += 2) {
    // Successive fixes swing by 0.0006°, about 67 m every 2 s or 65 kn, so a speed taken from
    // positions could not come near the expected mean.
    double jitter = (s % 4 == 0 ? 1 : -1) * 0.0003;
    fixes.push_back(At(49 + jitter, 2.0, kNow + seconds(s), s <= 90 ? 6.0 : 4.0));
  }
  auto v = SmoothedSpeed(fixes);
  ASSERT_TRUE(v);
  // The window ending at 120 s holds 60…90 s at 6 kn (16 fixes) and 92…120 s at 4 kn (15 fixes).
  EXPECT_NEAR(*v, (16 * 6.0 + 15 * 4.0) / 31, 1e-9);
  // A fix without a reported speed gives no result rather than zero.
  EXPECT_FALSE(SmoothedSpeed({At(49, 2, kNow)}));
  EXPECT_FALSE(SmoothedSpeed({}));
}

TEST(TrackRules, SegmentsSplitAtGapsAndCompactingKeepsEachEnd) {
  std::vector<Fix> fixes;
  for (int i = 0; i < 10; ++i) fixes.push_back(At(49 + i * 0.0001, 2.0, kNow + seconds(i * 10)));  // 11 m steps
  // Starts 28.5 minutes after the last fix of the first group, beyond the 15 minute gap; its steps
  // of 111 m are too long for compacting to drop.
  for (int i = 0; i < 5; ++i) fixes.push_back(At(49.01 + i * 0.001, 2.0, kNow + minutes(30) + seconds(i * 10)));
  auto full = Segments(fixes, false);
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0].size(), 10u);
  EXPECT_EQ(full[1].size(), 5u);
  auto compact = Segments(fixes, true);
  ASSERT_EQ(compact.size(), 2u);
  // 11 m steps: every third fix is 33 m from the last kept; the segment's last stays.
  EXPECT_EQ(compact[0].size(), 4u);
  // Fixes 0, 3, 6 and 9 are kept.
  EXPECT_EQ(compact[0].back().at, fixes[9].at);
  EXPECT_EQ(compact[1].size(), 5u);
}

TEST(TrackRules, StopsAndStatisticsOfAVoyage) {
  // An hour at 10 km/h east, 40 minutes moored with 20 m of wander, half an hour on.
  std::vector<reference::LonLat> line = {{2.0, 49.0}, {2.5, 49.0}};
  std::vector<Fix> fixes;
  // An hour has 120 steps of 30 s, so each step is 83.3 m; 5.4 kn is the same 10 km/h.
  double metres_per_30s = 10'000.0 / 120;
  double s = 0;
  auto t = kNow;
  for (int i = 0; i < 120; ++i, t += seconds(30), s += metres_per_30s) {
    auto p = PointAlong(line, s);
    fixes.push_back(At(p.at.lat, p.at.lon, t, 5.4));
  }
  auto moored = PointAlong(line, s).at;
  for (int i = 0; i < 80; ++i, t += seconds(30)) {
    // The wander is 0, 8 or 16 m around the berth, far inside the 100 m stop radius, and the
    // reported 0.1 kn is under the 0.5 kn that counts as under way.
    auto p = Offset(moored, i * 47 % 360, (i % 3) * 8.0);
    fixes.push_back(At(p.lat, p.lon, t, 0.1));
  }
  // Carries on from the same s and t, so the boat leaves from the berth without a jump or a gap.
  for (int i = 0; i < 60; ++i, t += seconds(30), s += metres_per_30s) {
    auto p = PointAlong(line, s);
    fixes.push_back(At(p.at.lat, p.at.lon, t, 5.4));
  }
  auto stops = Stops(fixes);
  ASSERT_EQ(stops.size(), 1u);
  // The stop comes out at 40.5 minutes: the last fix before the berth and the first one after it
  // also lie within 100 m of the stretch's first fix.
  EXPECT_NEAR(stops[0].minutes, 40, 1.0);
  EXPECT_NEAR(stops[0].latitude, moored.lat, 0.0005);
  auto stats = Statistics(fixes);
  EXPECT_EQ(stats.point_count, 260);
  // 15 km sailed; the moored wander is no distance.
  EXPECT_NEAR(stats.distance_km, 15.0, 0.15);
  EXPECT_NEAR(*stats.avg_speed_kmh, 10.0, 0.3);
  EXPECT_NEAR(*stats.max_speed_kmh, 10.0, 0.3);
  EXPECT_NEAR(stats.moving_minutes, 89.5, 1.0);
  EXPECT_NEAR(stats.stopped_minutes, 40, 1.0);
}

TEST(Sources, TheBestFreshSourceWinsElseTheLatest) {
  // Only source and age matter to the choice, so every fix has the same position.
  auto fix = [](const char* source, int age_s) {
    return StoredFix{At(49, 2, kNow - seconds(age_s)), source, std::nullopt, std::nullopt, std::nullopt};
  };
  struct Case {
    const char* what;
    std::vector<StoredFix> latest;
    std::string chosen;
  } cases[] = {
      {"relay fresh beats feed fresher", {fix(kSourceFeed, 5), fix(kSourceNmea, 60)}, kSourceNmea},
      {"stale relay loses to fresh tablet", {fix(kSourceNmea, 900), fix(kSourceTablet, 30)}, kSourceTablet},
      {"fresh lock passage beats nothing fresh", {fix(kSourceNmea, 900), fix(kSourceLock, 100)}, kSourceLock},
      {"all stale: the latest",
       {fix(kSourceNmea, 9000), fix(kSourceFeed, 4000), fix(kSourceTablet, 7000)},
       kSourceFeed},
      {"one source", {fix(kSourcePlanned, 10)}, kSourcePlanned},
  };
  for (const auto& c : cases) {
    // Among fresh fixes the priority decides, not the age: relay at 60 s beats feed at 5 s. At 900
    // s the relay is stale and loses its rank, and when nothing is fresh the youngest wins
    // whatever its source.
    auto chosen = ChooseCurrent(c.latest, kNow);
    ASSERT_TRUE(chosen) << c.what;
    EXPECT_EQ(chosen->source, c.chosen) << c.what;
  }
  EXPECT_FALSE(ChooseCurrent({}, kNow));
  // A lower number ranks higher, except that 0 stands for a source name that is not known.
  EXPECT_EQ(SourcePriority(kSourceNmea), 1);
  EXPECT_EQ(SourcePriority(kSourcePlanned), 5);
  EXPECT_EQ(SourcePriority("gps"), 0);
}

TEST(Sources, TransponderWarnings) {
  struct Case {
    const char* what;
    std::optional<int> status;
    std::optional<double> knots;
    int silent_s;
    std::vector<std::string> codes;
  } cases[] = {
      {"moored and still", 5, 0.2, 10, {}},
      {"moored at 6 kn", 5, 6.0, 10, {"transponder_status_stale"}},
      {"at anchor at 3 kn", 1, 3.0, 10, {"transponder_status_stale"}},
      {"under way at 6 kn", 0, 6.0, 10, {}},
      {"silent 20 minutes", 0, 6.0, 1200, {"long_silence"}},
      {"moored at 6 kn and silent", 5, 6.0, 1200, {"transponder_status_stale", "long_silence"}},
      {"no status", std::nullopt, 6.0, 10, {}},
  };
  for (const auto& c : cases) {
    // A moored or anchored status contradicts a boat making 3 or 6 kn, but not one at 0.2 kn.
    // Without a status there is nothing to contradict.
    auto warnings = AisWarnings(c.status, c.knots, kNow - seconds(c.silent_s), kNow);
    std::vector<std::string> codes;
    for (const auto& w : warnings) codes.push_back(w.code);
    // Compares the order too: the status warning comes before the silence warning.
    EXPECT_EQ(codes, c.codes) << c.what;
    for (const auto& w : warnings) {
      // Knots go in and km/h come out: 6.0 kn is reported as 11.112.
      if (w.code == "transponder_status_stale") EXPECT_NEAR(*w.speed_kmh, *c.knots * 1.852, 1e-9) << c.what;
      if (w.code == "long_silence") EXPECT_EQ(*w.silence_seconds, c.silent_s) << c.what;
    }
  }
}

}  // namespace
}  // namespace halovarde::positions
