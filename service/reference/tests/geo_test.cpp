// Geometry, coordinate systems, text folding, delimited tables, stable ids, bridge verdicts.
#include "reference/crs.h"
#include "reference/geo.h"
#include "reference/route_planner.h"
#include "reference/text.h"

#include <gtest/gtest.h>

#include <random>

namespace halovarde::reference {
namespace {

// Holds the library's helper functions to known figures, round trips and tables of inputs with
// their expected results. The tests share no state and can run in any order; the one that draws
// random points uses a fixed seed.
TEST(Geo, HaversineAndSegmentDistance) {
  // One degree of latitude is 111.19 km on a sphere of 6371 km.
  EXPECT_NEAR(HaversineM({2, 48}, {2, 49}), 111194.9, 0.5);
  EXPECT_DOUBLE_EQ(HaversineM({2.35, 48.85}, {2.35, 48.85}), 0);
  // Distance to a segment: perpendicular inside, to the nearer end outside.
  const LonLat a{2.0, 48.0}, b{2.0, 48.1};
  // The nearest point of the segment is at latitude 48.05, so the distance is 0.01° of longitude
  // there, about 743 m.
  EXPECT_NEAR(DistanceToSegmentM({2.01, 48.05}, a, b), HaversineM({2.01, 48.05}, {2.0, 48.05}), 0.5);
  // The point lies beyond the northern end, so the distance is measured to b and not to the line
  // extended.
  EXPECT_NEAR(DistanceToSegmentM({2.0, 48.2}, a, b), HaversineM({2.0, 48.2}, b), 0.01);
  EXPECT_NEAR(ChordToArcM(ArcMToChord(12345.0)), 12345.0, 1e-6);
}

TEST(Crs, Lambert93) {
  // The projection's origin: 3° E, 46.5° N is (700 000, 6 600 000).
  const LonLat origin = ToWgs84(Crs::kLambert93, 700000, 6600000);
  EXPECT_NEAR(origin.lon, 3.0, 1e-9);
  EXPECT_NEAR(origin.lat, 46.5, 1e-9);
  // Paris, Notre-Dame: about (652 200, 6 861 800) in Lambert-93.
  double x = 0, y = 0;
  Lambert93FromWgs84({2.3499, 48.8530}, x, y);
  EXPECT_NEAR(x, 652200, 300);
  EXPECT_NEAR(y, 6861800, 300);
  // The fixed seed gives the same 200 points on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lon(-4.5, 8.5), lat(42.0, 51.0);
  for (int i = 0; i < 200; ++i) {
    const LonLat p{lon(rng), lat(rng)};
    Lambert93FromWgs84(p, x, y);
    const LonLat back = ToWgs84(Crs::kLambert93, x, y);
    // 1e-8 degree of latitude is about one millimetre on the ground.
    ASSERT_NEAR(back.lon, p.lon, 1e-8);
    ASSERT_NEAR(back.lat, p.lat, 1e-8);
  }
  // In Web Mercator, x is 6378137 m times the longitude in radians: 2.35° gives 261600.80.
  const LonLat merc = ToWgs84(Crs::kWebMercator, 261600.80, 6249447.75);
  EXPECT_NEAR(merc.lon, 2.35, 1e-4);
  EXPECT_NEAR(merc.lat, 48.85, 1e-4);
}

TEST(Crs, Names) {
  EXPECT_EQ(ParseCrs("urn:ogc:def:crs:EPSG::2154"), Crs::kLambert93);
  EXPECT_EQ(ParseCrs("EPSG:2154"), Crs::kLambert93);
  EXPECT_EQ(ParseCrs("urn:ogc:def:crs:OGC:1.3:CRS84"), Crs::kWgs84);
  EXPECT_EQ(ParseCrs("EPSG:3857"), Crs::kWebMercator);
  EXPECT_EQ(ParseCrs("EPSG:28992"), std::nullopt);
  // 12154 ends in 2154, so the code must be compared whole and not by its ending.
  EXPECT_EQ(ParseCrs("EPSG:12154"), std::nullopt);
}

TEST(Text, FoldForSearch) {
  const std::pair<const char*, const char*> cases[] = {
      {"Écluse d'Évry", "ecluse d'evry"},
      {"MÉRICOURT", "mericourt"},
      {"Straße", "strasse"},
      {"Œuvre Cœur", "oeuvre coeur"},
      {"Łódź", "lodz"},
      {"Île-Saint-Denis", "ile-saint-denis"},
      {"Prinses Irenesluizen", "prinses irenesluizen"},
      {"100% _x", "100% _x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FoldForSearch(in), out) << in;
}

TEST(Text, Delimited) {
  // The byte order mark, the comment and the blank line yield no row. Quotes protect a separator
  // or a line break, and a doubled quote stands for one, which leaves three rows.
  const auto t = ParseDelimited(
      "\xEF\xBB\xBF# comment\ncode;name\n1202;\"GAZOLE; \"\"diesel\"\"\"\n\n1203;ESSENCE\n1;\"deux\nlignes\"\n", ';');
  ASSERT_EQ(t.columns, (std::vector<std::string>{"code", "name"}));
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][1], "GAZOLE; \"diesel\"");
  EXPECT_EQ(t.rows[1][0], "1203");
  EXPECT_EQ(t.rows[2][1], "deux\nlignes");
  // A quote left open is an error, not a field that runs to the end of the text.
  EXPECT_THROW(ParseDelimited("a\tb\n\"open\tx\n", '\t'), std::runtime_error);
}

TEST(Text, StableUuid) {
  const std::string a = StableUuid("lock:FRSURSEIAVLOCKS00168");
  EXPECT_EQ(a, StableUuid("lock:FRSURSEIAVLOCKS00168"));
  EXPECT_NE(a, StableUuid("lock:FRSURSEIAVLOCKS00169"));
  EXPECT_TRUE(LooksLikeUuid(a));
  // Eight digits, a hyphen, four digits and another hyphen come before the version digit, hence
  // index 14.
  EXPECT_EQ(a[14], '5');  // version 5
  EXPECT_FALSE(LooksLikeUuid("FRSURSEIAVLOCKS00168"));
}

TEST(BridgeVerdict, Table) {
  struct Case {
    int clearance;
    std::optional<int> air, max;
    const char* verdict;
  } cases[] = {
      {650, 700, 900, "blocked"}, {800, 700, 900, "lower"},  {920, 700, 900, "tight"},
      {950, 700, 900, "ok"},      {720, 700, {}, "tight"},   {730, 700, {}, "ok"},
      {700, 700, 650, "tight"},   {500, {}, 900, "unknown"},
  };
  // A clearance equal to the air draught is tight, not blocked. Between air draught and maximum it
  // is lower. Above the larger of the two, a 20 cm margin is still tight and 30 cm is ok. Without
  // an air draught the verdict is unknown, even when a maximum is given.
  for (const Case& c : cases) EXPECT_EQ(BridgeVerdict(c.clearance, c.air, c.max), c.verdict) << c.clearance;
}

}  // namespace
}  // namespace halovarde::reference
