// A relay batch read into own fixes, own AIS data and traffic; the traffic set.
#include <gtest/gtest.h>

#include <chrono>

#include "positions/encode.h"
#include "positions/ingest.h"
#include "positions/recording.h"
#include "positions/traffic.h"

namespace halovarde::positions {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// 12:00:00 UTC on 1 January 2026. The ETA strings and the midnight arithmetic below depend on this
// exact instant.
const SystemTime kNow = SystemTime(milliseconds(1'767'268'800'000));
std::int64_t Ms(SystemTime t) { return t.time_since_epoch().count(); }

TEST(Batch, OwnSentencesMakeFixesAndOthersGoToTheTraffic) {
  // Twenty seconds before now, and so older than the own AIS report at ten seconds: a fix is only
  // kept when it is later than the one before it.
  Fix f{49.1, 2.1, kNow - seconds(20), 6.0, 90.0, std::nullopt};
  AisMessage own;
  own.type = 1, own.mmsi = "226012340", own.navigation_status = 0;
  own.latitude = 49.1001, own.longitude = 2.1005, own.sog_knots = 6.1, own.cog_deg = 91, own.heading_deg = 92;
  AisMessage other = own;
  other.mmsi = "227113000";
  AisMessage five;
  five.type = 5, five.mmsi = "226012340", five.name = "LE VAILLANT", five.draught_m = 2.8, five.destination = "ROUEN";
  five.eta_month = 1, five.eta_day = 3, five.eta_hour = 8, five.eta_minute = 30;
  std::vector<std::string> lines = {
      Tagged(Ms(f.at), RmcSentence(f)),
      Tagged(Ms(f.at), GgaSentence(f, 1.2)),  // the same fix again: merged, not a duplicate
      Tagged(Ms(f.at), HdtSentence(93)),
      "$GPRMC,garbage*00",
      "",
  };
  for (const auto& s : AisSentences(EncodeAis(own), true, 'A', 0)) lines.push_back(Tagged(Ms(kNow - seconds(10)), s));
  for (const auto& s : AisSentences(EncodeAis(other), false, 'A', 0)) lines.push_back(Tagged(Ms(kNow - seconds(9)), s));
  // Sent without the own-ship flag, yet its name and destination must still end up in own_static
  // and declared. The MMSI learnt from this same batch marks it as the boat's own.
  for (const auto& s : AisSentences(EncodeAis(five), false, 'B', 4)) lines.push_back(Tagged(Ms(kNow - seconds(8)), s));
  // Later than both good fixes, so its 0/0 position is the only reason left to refuse it.
  Fix zero{0, 0, kNow - seconds(5), 6.0, 90.0, std::nullopt};
  lines.push_back(Tagged(Ms(zero.at), RmcSentence(zero)));

  auto out = ReadBatch({.lines = &lines, .now = kNow, .own_mmsi = std::nullopt, .previous = std::nullopt});
  EXPECT_EQ(out.lines, static_cast<int>(lines.size()));
  EXPECT_EQ(out.own_mmsi, "226012340");  // named by the AIVDO sentence
  // RMC and GGA carry the same tag time and merge into the first fix, and the heading sentence
  // adds none of its own. The own AIS report ten seconds later makes the second.
  ASSERT_EQ(out.fixes.size(), 2u);
  EXPECT_NEAR(out.fixes[0].fix.latitude, 49.1, 1e-6);
  EXPECT_EQ(out.fixes[0].fix.at, f.at);
  // The report's own heading stays, not the 93 that HDT gave ten seconds earlier.
  EXPECT_NEAR(*out.fixes[1].fix.heading_deg, 92, 1e-9);
  EXPECT_EQ(out.fixes[1].navigation_status, 0);
  // The digits 00 are valid hex, so the garbage line fails on its checksum rather than as
  // malformed.
  EXPECT_EQ(out.refused["checksum"], 1);
  EXPECT_EQ(out.refused["null_position"], 1);
  ASSERT_EQ(out.traffic.size(), 1u);
  EXPECT_EQ(out.traffic[0].message.mmsi, "227113000");
  ASSERT_TRUE(out.own_static && out.declared);
  EXPECT_EQ(out.own_static->name, "LE VAILLANT");
  EXPECT_EQ(out.declared->destination_text, "ROUEN");
  EXPECT_EQ(out.declared->eta_declared, "2026-01-03T08:30:00.000Z");
  // The static message at eight seconds counts here, not just the position report at ten.
  EXPECT_EQ(out.last_own_ais_at, kNow - seconds(8));

  // The same batch again after its fixes were kept: nothing new.
  auto again = ReadBatch({.lines = &lines, .now = kNow, .own_mmsi = out.own_mmsi, .previous = out.fixes.back().fix});
  // The previous fix is now the own report at ten seconds before now. The fixes at twenty and ten
  // seconds are not later than that, so neither is kept.
  EXPECT_TRUE(again.fixes.empty());
  EXPECT_EQ(again.refused["duplicate"], 3);  // RMC, GGA and the own report
}

TEST(Batch, UntaggedFixesTakeTheirSentenceTimeOnTheDayNearestNow) {
  // 23:59:50 UTC read just after midnight belongs to the day before.
  auto midnight = SystemTime(milliseconds(Ms(kNow) / 86'400'000 * 86'400'000));
  // GGA gives a time of day but no date, and without a TAG block there is no receive time to take
  // the date from. 4906.000 is 49° and 6 minutes, or 49.1.
  std::vector<std::string> lines = {WithChecksum('$', "GPGGA,235950,4906.000,N,00206.000,E,1,08,0.9,10,M,47,M,,")};
  auto out = ReadBatch({.lines = &lines, .now = midnight + seconds(20)});
  ASSERT_EQ(out.fixes.size(), 1u);
  // On the current day 23:59:50 would lie almost 24 hours ahead; on the day before it is 30
  // seconds ago, which is nearer.
  EXPECT_EQ(out.fixes[0].fix.at, midnight - seconds(10));
}

TEST(Batch, DeclaredEtaTakesTheYearThatPutsItAhead) {
  AisMessage m;
  m.eta_month = 12, m.eta_day = 30, m.eta_hour = 6, m.eta_minute = 0;
  EXPECT_EQ(DeclaredEta(m, kNow), "2025-12-30T06:00:00.000Z");  // two days ago: still this voyage
  m.eta_month = 11;
  // 30 November 2025 is a month past, too old for this voyage, so the next year is taken.
  EXPECT_EQ(DeclaredEta(m, kNow), "2026-11-30T06:00:00.000Z");
  // A missing time of day falls back to midnight, whereas a missing day below leaves no ETA at
  // all.
  m.eta_hour.reset(), m.eta_minute.reset();
  EXPECT_EQ(DeclaredEta(m, kNow), "2026-11-30T00:00:00.000Z");
  m.eta_day.reset();
  EXPECT_FALSE(DeclaredEta(m, kNow));
}

TEST(Traffic, AMooredNeighbourWithJitterStaysStationaryAndExpires) {
  TrafficSet set;
  std::vector<reference::LonLat> line = {{2.0, 49.0}, {2.5, 49.0}};
  RecordingPlan plan;
  plan.route = line;
  plan.start = kNow - minutes(60);
  plan.seconds = 3600;
  plan.own_moored = true;
  plan.neighbours = {{"227116000", "PENICHE", 79, false, true, 0, false, 0.5, 30, 0},
                     {"227113000", "MARCO POLO", 79, false, false, 5.8, true, 0.9, 40, 0}};
  auto lines = GenerateRecording(plan);
  auto out = ReadBatch({.lines = &lines, .now = kNow, .own_mmsi = plan.own_mmsi});
  double max_moored_sog = 0;
  // The speed is read back after every message of the moored boat, so that a short spike in the
  // middle of the hour is caught and not only the value at the end.
  for (const auto& t : out.traffic) {
    set.Apply("org", "boat", t.message, t.at);
    if (t.message.mmsi == "227116000")
      if (auto b = set.Select("org", {"227116000"}, t.at); !b.empty() && b[0].sog_kn)
        max_moored_sog = std::max(max_moored_sog, *b[0].sog_kn);
  }
  EXPECT_LT(max_moored_sog, 0.25);
  auto boats = set.Snapshot("org", {}, kNow);
  // Only the two neighbours: the boat's own reports, known by own_mmsi, must not show up as
  // traffic.
  ASSERT_EQ(boats.size(), 2u);
  for (const auto& b : boats) {
    if (b.mmsi == "227116000") {
      EXPECT_EQ(b.navigation_status, 5);
      EXPECT_EQ(b.name, "PENICHE");
    } else {
      EXPECT_NEAR(*b.sog_kn, 5.8, 0.06);
    }
  }
  // Another organisation, another receiver, a box elsewhere: nothing.
  EXPECT_TRUE(set.Snapshot("other", {}, kNow).empty());
  EXPECT_TRUE(set.Snapshot("org", {.receiver_boat_id = std::string("other-boat")}, kNow).empty());
  // The recording runs along latitude 49 between longitudes 2.0 and 2.5, west of this box.
  EXPECT_TRUE(set.Snapshot("org", {.box = Box{3, 49, 4, 50}}, kNow).empty());
  EXPECT_EQ(set.Snapshot("org", {.exclude_mmsi = {"227116000"}}, kNow).size(), 1u);
  // Five minutes without a message: gone.
  EXPECT_TRUE(set.Snapshot("org", {}, kNow + minutes(6)).empty());
  // Both boats are still stored although the snapshot above was empty: Snapshot hides old entries,
  // and Expire removes them and returns how many. Calling Expire first would leave that filter
  // untested.
  EXPECT_EQ(set.Expire(kNow + minutes(6)), 2u);
}

}  // namespace
}  // namespace halovarde::positions
