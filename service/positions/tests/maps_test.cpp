// The maps' answers over HTTP: route and locks, the fleet, the weather and relief sources
// against loopback fakes of their documented forms, and the checks made before any upstream call.
#include <chrono>

#include "positions/adapters.h"
#include "positions_fixture.h"
#include "support/fake_http_server.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace positions;

TestServiceOptions LoopbackAllowed() {
  return {.adjust_settings = [](Settings& s) { s.outbound_allow = {"127.0.0.1"}; }};
}

// Holds no state of its own; it adds two helpers to the voyage, boat and key the base fixture sets
// up.
class Maps : public PositionsTest {
 protected:
  Maps() : PositionsTest(LoopbackAllowed()) {}

  // A planned route's first point, for fixes on the route.
  json::array FirstRoutePoint(const std::string& voyage) {
    // The wait comes first because the route's paths are indexed straight away below. The returned
    // point is longitude then latitude, so callers pass start[1] as the latitude.
    WaitItinerary(c, A(), voyage);
    auto map = Get("/api/voyages/" + voyage + "/route-map");
    return map.at("route").at("paths").at(0).at(0).as_array();
  }
  // A fix `ago` before now.
  void IngestAt(double lat, double lng, std::chrono::minutes ago = std::chrono::minutes(0)) {
    auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    Fix f{lat, lng, now - ago, 5.0, 90.0, 90.0};
    // An ASSERT in a helper ends only the helper; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(Ingest({Tagged(f.at.time_since_epoch().count(), RmcSentence(f))}).status, 200);
  }
};

// Puts the boat first on the route and then away from it, and checks that the fleet row agrees
// with the voyage's own route map and lock progress.
TEST_F(Maps, TheVoyageMapHasItsRouteLocksAndTheBoatOnIt) {
  std::string voyage = RunningVoyage();
  auto start = FirstRoutePoint(voyage);
  auto map = Get("/api/voyages/" + voyage + "/route-map");
  EXPECT_EQ(map.at("ok"), true);
  EXPECT_EQ(map.at("voyage").at("departure_port"), "Gennevilliers");
  EXPECT_EQ(map.at("voyage").at("status"), "in_progress");
  EXPECT_EQ(map.at("route").at("bbox").as_array().size(), 4u);
  const auto& locks = map.at("locks").as_array();
  ASSERT_FALSE(locks.empty());
  // Before any fix, the first lock is the next one, and the loop checks that no other lock carries
  // the flag.
  EXPECT_EQ(locks[0].at("is_next"), true);
  for (std::size_t i = 1; i < locks.size(); ++i) EXPECT_EQ(locks[i].at("is_next"), false);
  EXPECT_TRUE(locks[0].at("latitude").is_number());

  // Dated two hours back to leave time for the move below: about 15 km in 120 minutes is under 8
  // km/h, a believable speed for the second fix.
  IngestAt(Num(start[1]), Num(start[0]), std::chrono::minutes(120));
  auto fleet = Get("/api/organization/fleet-positions").at("data").as_array();
  ASSERT_EQ(fleet.size(), 1u);  // organisation A's boat only
  const auto& row = fleet[0];
  EXPECT_EQ(Str(row.at("boat_id")), boat);
  EXPECT_EQ(Str(row.at("voyage_id")), voyage);
  EXPECT_NEAR(Num(row.at("last_latitude")), Num(start[1]), 1e-6);
  EXPECT_EQ(row.at("is_off_route"), false);
  EXPECT_EQ(row.at("total_locks"), static_cast<std::int64_t>(locks.size()));
  // At the first point of the route no lock is behind the boat, so the count is 0 and the next
  // lock is the map's first.
  EXPECT_EQ(row.at("locks_passed"), 0);
  EXPECT_EQ(row.at("next_lock_name"), locks[0].at("name"));
  // Two endpoints must agree on the remaining distance to within 0.01 km, that is 10 m.
  EXPECT_NEAR(Num(row.at("distance_remaining_km")),
              Num(Get("/api/voyages/" + voyage + "/lock-progress").at("distance_km")), 0.01);

  // Two hours later 15 km south-east, away from the route downstream: off route.
  IngestAt(Num(start[1]) - 0.1, Num(start[0]) + 0.15);
  EXPECT_EQ(Get("/api/organization/fleet-positions").at("data").at(0).at("is_off_route"), true);

  auto hydro = Get("/api/voyages/" + voyage + "/hydrometeo");
  // An empty station list passes; the checks cover the form of the stations that are returned.
  for (const auto& s : hydro.at("stations").as_array()) {
    EXPECT_TRUE(s.at("lat").is_number() && s.at("lon").is_number()) << json::serialize(s);
    EXPECT_TRUE(s.at("category") == "level" || s.at("category") == "discharge") << json::serialize(s);
  }
}

// The order matters: the reply without a source is checked before the fake is installed, and
// refused points are tried before the first valid one so the request count starts from zero.
TEST_F(Maps, WeatherComesFromTheSourceOnlyForACheckedPoint) {
  std::string voyage = RunningVoyage();
  IngestAt(48.9, 2.3);
  const std::string target = "/api/voyages/" + voyage + "/weather-now";
  // No source: the position, no weather.
  auto none = Get(target + "?lat=48.90000&lng=2.30000");
  EXPECT_FALSE(none.contains("weather"));
  EXPECT_EQ(none.at("position").at("from_ais"), true);

  FakeHttpServer weather([](const FakeRequest&, const FakeWrite& write) {
    write(FakeHttpServer::Reply(200, R"({"current":{"temperature_2m":3.2,"relative_humidity_2m":97,"dew_point_2m":2.5,)"
                                     R"("precipitation":0.4,"cloud_cover":90,"wind_speed_10m":12.3,)"
                                     R"("wind_direction_10m":225,"wind_gusts_10m":30.1,"visibility":5000}})"));
  });
  // Replaces the weather port of the running service, so later requests go to the fake.
  svc.app().ports().positions.weather = MakeWeatherSource(svc.app().capabilities().Outbound(), weather.url("/"));
  // In turn: latitude out of range, longitude out of range, not a number, longitude missing, a
  // value too large for a double, and text after a valid number.
  for (const char* bad : {"?lat=91&lng=2", "?lat=48.9&lng=-181", "?lat=nan&lng=2", "?lat=48.9", "?lat=1e999&lng=2",
                          "?lat=48.9&lng=2;DROP"}) {
    auto res = c.Get(target + bad, A());
    EXPECT_EQ(res.status, 422) << bad << ": " << res.body;
  }
  EXPECT_TRUE(weather.requests().empty());  // refused before any upstream call
  auto w = Get(target + "?lat=48.95000&lng=2.25000");
  ASSERT_TRUE(w.contains("weather")) << json::serialize(w);
  EXPECT_EQ(Num(w.at("weather").at("temperature_c")), 3.2);
  EXPECT_EQ(Num(w.at("weather").at("wind_direction_deg")), 225);
  // The fake's 3.2 and 2.5 leave a spread of 0.7 °C.
  EXPECT_EQ(w.at("weather").at("fog_risk"), true);  // within 1.5 °C of the dew point at 97 %
  // The point asked for is no longer the boat's fix at 48.9, 2.3, so the position is not reported
  // as coming from AIS.
  EXPECT_EQ(w.at("position").at("from_ais"), false);
  ASSERT_EQ(weather.requests().size(), 1u);
  // The coordinates reach the source with five decimals.
  EXPECT_NE(weather.requests()[0].target.find("latitude=48.95000&longitude=2.25000"), std::string::npos);
  Get(target + "?lat=48.95001&lng=2.25001");  // the same point to 0.01°: from the cache
  EXPECT_EQ(weather.requests().size(), 1u);
  // Organisation B gets 404, not 403, for a voyage of organisation A.
  EXPECT_EQ(c.Get(target + "?lat=48.9&lng=2.3", B()).status, 404);
}

// Tells three 404 cases apart: no source configured, a path refused before any upstream call, and
// a valid tile the source lacks.
TEST_F(Maps, ReliefTilesAreProxiedOnlyForTilesThatExist) {
  EXPECT_EQ(c.Get("/tiles/relief/3/2/1.png").status, 404);  // no source
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "tile-bytes";
  // The fake knows one tile and answers 404 to the rest, so a 200 proves that the path was mapped
  // correctly.
  FakeHttpServer tiles([&](const FakeRequest& req, const FakeWrite& write) {
    write(req.target == "/terrarium/3/2/1.png" ? FakeHttpServer::Reply(200, png, "image/png")
                                               : FakeHttpServer::Reply(404, "", "text/plain"));
  });
  svc.app().ports().positions.relief = MakeReliefTiles(svc.app().capabilities().Outbound(), tiles.url("/terrarium/"));
  // Zoom 3 has 2^3 = 8 columns and rows, numbered 0 to 7, so an 8 in either place is outside the
  // grid. The others have a zoom that is not served, a wrong or missing extension, a letter, a
  // negative number or an empty row.
  for (const char* bad :
       {"/tiles/relief/15/0/0.png", "/tiles/relief/3/8/0.png", "/tiles/relief/3/0/8.png", "/tiles/relief/3/2/1.jpg",
        "/tiles/relief/a/2/1.png", "/tiles/relief/3/-1/1.png", "/tiles/relief/3/2/.png", "/tiles/relief/3/2/1"}) {
    auto res = c.Get(bad);
    EXPECT_EQ(res.status, 404) << bad;
  }
  EXPECT_TRUE(tiles.requests().empty());
  auto tile = c.Get("/tiles/relief/3/2/1.png");
  ASSERT_EQ(tile.status, 200);
  EXPECT_EQ(tile.Header("content-type"), "image/png");
  EXPECT_EQ(tile.body, png);
  // This second read must not reach the source, which the request count of 1 confirms.
  EXPECT_EQ(c.Get("/tiles/relief/3/2/1.png").body, png);
  EXPECT_EQ(tiles.requests().size(), 1u);                   // kept
  EXPECT_EQ(c.Get("/tiles/relief/3/1/1.png").status, 404);  // the source has none
}

// Sends a jump onto the lock and then a slow approach to it, while watching the boat's event
// stream to see which of them raises the event.
TEST_F(Maps, OnlyPlausibleFixesRaiseTheLockApproach) {
  std::string voyage = RunningVoyage();
  WaitItinerary(c, A(), voyage);
  auto lock = Get("/api/voyages/" + voyage + "/route-map").at("locks").at(0);
  reference::LonLat at{Num(lock.at("longitude")), Num(lock.at("latitude"))};
  // Opened before any fix is posted, so the events caused by the fixes arrive on it.
  StreamReader stream(svc.port(), "/api/boats/" + boat + "/position-stream?access_token=" + a);
  // Waits for the response headers, which shows the stream is answered before the first batch goes
  // out.
  ASSERT_TRUE(stream.ReadUntil("text/event-stream"));
  // Whole seconds: TAG blocks carry seconds.
  SystemTime now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  auto line = [](reference::LonLat p, SystemTime t) {
    Fix f{p.lat, p.lon, t, 5.0, 0.0, 0.0};
    return Tagged(t.time_since_epoch().count(), RmcSentence(f));
  };
  // 20 km south of the lock, then five seconds later on the lock: a jump, refused.
  auto far = Offset(at, 180, 20'000);
  // 20 km in 5 seconds is 4 km/s, so the second fix is refused while the first is kept.
  ASSERT_EQ(Ingest({line(far, now - std::chrono::minutes(130)),
                    line(at, now - std::chrono::minutes(130) + std::chrono::seconds(5))})
                .Json()
                .at("refused")
                .at("impossible_speed"),
            1);
  // 100 m north of the kept fix and one minute later, which is 6 km/h and plausible.
  ASSERT_EQ(Ingest({line(Offset(far, 0, 100), now - std::chrono::minutes(129))}).status, 200);
  // Waiting for this fix's own event gives the check below its meaning: the stream has by then
  // moved past the refused jump.
  ASSERT_TRUE(stream.ReadUntil("\"received_at\":\"" + FormatIso(now - std::chrono::minutes(129))));
  EXPECT_EQ(stream.got().find("lock_proximity"), std::string::npos);
  // The same 20 km sailed at 10 km/h: the approach is announced once the boat is within 250 m.
  std::vector<std::string> approach;
  // 166 m a minute is about 10 km/h. At m = 118 the boat is 312 m short of the lock, at m = 119 it
  // is 146 m short and so inside 250 m, and at m = 120 it is 20 m past. The last fix is dated nine
  // minutes ago, still in the past.
  for (int m = 1; m <= 120; ++m)
    approach.push_back(
        line(Offset(far, 0, 100 + m * 166.0), now - std::chrono::minutes(129) + std::chrono::minutes(m)));
  ASSERT_EQ(Ingest(approach).Json().at("stored"), 120);
  ASSERT_TRUE(stream.ReadUntil("event: lock_proximity"));
  EXPECT_NE(stream.got().find("\"event_type\":\"enter\""), std::string::npos);
  EXPECT_NE(stream.got().find("\"voyage_id\":\"" + voyage + "\""), std::string::npos);
}

// Follows the fallback in both directions: a position derived from the plan while there is no fix,
// then the real one as soon as a fix arrives.
TEST_F(Maps, WithoutAnyFixTheBoatIsEstimatedOnItsPlannedRoute) {
  // Started five hours ago and due ten hours after the start, so half of the planned time has
  // passed.
  auto start =
      std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) - std::chrono::hours(5);
  auto res = c.PostJson("/api/voyages",
                        {{"boatId", boat},
                         {"reference", "V-P-EST"},
                         {"kind", "voyage"},
                         {"departurePort", "Gennevilliers"},
                         {"arrivalPort", "Rouen"},
                         {"arrivalPlannedAt", FormatIso(start + std::chrono::hours(10))}},
                        A());
  std::string voyage = Str(CreatedObject(res)["id"]);
  ASSERT_EQ(c.PostJson("/api/voyages/" + voyage + "/start", {{"actualAt", FormatIso(start)}}, A()).status, 204);
  WaitItinerary(c, A(), voyage);
  auto route = Get("/api/voyages/" + voyage + "/route-map").at("route");
  // Joins the paths into one line in route order, because the halfway point is measured along the
  // whole route.
  std::vector<reference::LonLat> line;
  for (const auto& path : route.at("paths").as_array())
    for (const auto& p : path.as_array()) line.push_back({Num(p.at(0)), Num(p.at(1))});
  ASSERT_GE(line.size(), 2u);
  auto current = Get("/api/boats/" + boat + "/current-position");
  EXPECT_EQ(current.at("source"), "planned_route");
  EXPECT_EQ(current.at("source_priority"), 5);
  EXPECT_EQ(Str(current.at("position").at("voyage_id")), voyage);
  // Half of the planned time gone: half of the way.
  auto halfway = PointAlong(line, reference::PolylineLengthM(line) / 2).at;
  double off = reference::HaversineM(
      halfway, {Num(current.at("position").at("longitude")), Num(current.at("position").at("latitude"))});
  // The 500 m leave room for the time the test itself takes. On a 200 km route planned over ten
  // hours, one minute moves the estimate by about 330 m.
  EXPECT_LT(off, 500);
  IngestAt(48.9, 2.3);
  EXPECT_EQ(Get("/api/boats/" + boat + "/current-position").at("source"), "nmea_wifi");
}

}  // namespace
}  // namespace halovarde::testing
