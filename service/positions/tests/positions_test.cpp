// Positions over HTTP: the relay's keys and batches, what stays out of the track, the sources of
// the current position, the own AIS data, the traffic and the streams.
#include <chrono>

#include "positions/feed.h"
#include "positions/module.h"
#include "positions_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace positions;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// The tests build NMEA and AIS lines in memory, post them to a running service with a relay key,
// then read back over HTTP what the service made of them. Track makes a clean run of fixes and
// Lines turns it into tagged RMC sentences, while AisBatch and the recording plan supply
// transponder traffic. Each test ingests first and queries afterwards, since the answers depend on
// what was stored before. Times are counted back from the present moment, because freshness,
// silence and future times are judged against the clock. Organisation B and its boat serve as the
// outsider that must see nothing of organisation A.
std::int64_t Ms(SystemTime t) { return t.time_since_epoch().count(); }
// Drops whatever finer ticks system_clock has, so that fix times are whole milliseconds.
SystemTime NowMs() { return std::chrono::time_point_cast<milliseconds>(std::chrono::system_clock::now()); }

// A straight stretch of the Seine downstream of Paris, 20 km long.
const std::vector<reference::LonLat> kStretch = {{2.20, 48.90}, {2.47, 48.90}};

// The own-fix lines of one fix every `step` seconds along the stretch at `knots`, ending now.
std::vector<Fix> Track(int count, int step_s, double knots) {
  std::vector<Fix> out;
  auto start = NowMs() - seconds(static_cast<std::int64_t>(count) * step_s);
  for (int i = 0; i < count; ++i) {
    // 0.514444 turns knots into metres per second. At 5.4 knots and 10 s steps that is 2.78 m/s,
    // so fix 3 lies about 83 m along the stretch.
    auto p = PointAlong(kStretch, knots * 0.514444 * step_s * i);
    // The bearing of the stretch serves as both of the last two angles, so the boat points where
    // it goes.
    out.push_back({p.at.lat, p.at.lon, start + seconds(static_cast<std::int64_t>(i) * step_s), knots, p.bearing_deg,
                   p.bearing_deg});
  }
  return out;
}
// Each sentence is tagged with its own fix's time, not with the time of sending, so a batch of old
// fixes looks like one recorded back then.
std::vector<std::string> Lines(const std::vector<Fix>& fixes) {
  std::vector<std::string> out;
  for (const auto& f : fixes) out.push_back(Tagged(Ms(f.at), RmcSentence(f)));
  return out;
}

// Walks one key through its life: used, listed, refused to others, revoked. The order matters,
// because last_used_at is set only after the first batch and nothing can be ingested with this key
// after the revocation.
TEST_F(PositionsTest, IngestKeysAuthenticateTheRelayOnlyUntilRevoked) {
  auto fix = Track(1, 10, 5);
  auto res = Ingest(Lines(fix));
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json().at("stored"), 1);

  auto keys = Get("/api/boats/" + boat + "/ingest-keys").at("data").as_array();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_FALSE(keys[0].as_object().contains("key"));  // shown once, when issued
  // Filled because the batch above was posted with this key.
  EXPECT_FALSE(keys[0].at("last_used_at").is_null());
  std::string key_id = Str(keys[0].at("id"));

  // Who may not post: no key, a forged one, a member's session token.
  for (const auto& [what, token] : std::vector<std::pair<std::string, std::string>>{
           {"a forged key", "hvk_" + std::string(43, 'x')}, {"a member token", a}, {"no key", ""}}) {
    Headers h;
    // The empty token sends no Authorization header at all, which is a different case from a
    // header with a wrong key.
    if (!token.empty()) h = {{"Authorization", "Bearer " + token}};
    // The list of lines is empty, so the 401 can come only from the credentials and not from bad
    // content.
    EXPECT_EQ(c.PostJson("/api/ingest/nmea", {{"lines", json::array{}}}, h).status, 401) << what;
  }
  // Another organisation can neither issue, list nor revoke this boat's keys.
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/ingest-keys", json::object{}, B()).status, 404);
  // The answer is 404 and not 403, so that another organisation does not learn that the boat
  // exists.
  EXPECT_EQ(c.Get("/api/boats/" + boat + "/ingest-keys", B()).status, 404);
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/ingest-keys/" + key_id + "/revoke", json::object{}, B()).status, 404);
  // Issuing needs boat:update.
  std::string viewer = svc.TokenFor(org_a, {"boat:view"});
  // This token belongs to the boat's own organisation, which may know of the boat, so the missing
  // permission shows as 403.
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/ingest-keys", json::object{}, svc.Auth(viewer)).status, 403);

  auto revoked = c.PostJson("/api/boats/" + boat + "/ingest-keys/" + key_id + "/revoke", json::object{}, A());
  ASSERT_EQ(revoked.status, 200) << revoked.body;
  // The same kind of batch was accepted with 200 at the start of the test, so the revocation alone
  // explains the refusal.
  EXPECT_EQ(Ingest(Lines(Track(1, 10, 5))).status, 401);
  // A second revocation answers the first one's time.
  auto again = c.PostJson("/api/boats/" + boat + "/ingest-keys/" + key_id + "/revoke", json::object{}, A());
  EXPECT_EQ(again.Json().at("revoked_at"), revoked.Json().at("revoked_at"));
}

// Two layers keep a resend from counting twice: the batch id, which brings back the recorded
// answer, and the comparison of single fixes, which still works when the relay sends the same
// lines under a new id.
TEST_F(PositionsTest, AReplayedBatchIsAppliedOnce) {
  std::string voyage = RunningVoyage();
  auto lines = Lines(Track(30, 10, 6));
  auto first = Ingest(lines, "batch-0001");
  ASSERT_EQ(first.status, 200) << first.body;
  // The first batch has to be stored in full, or the duplicate count further down would prove
  // nothing.
  EXPECT_EQ(first.Json().at("stored"), 30);
  auto replay = Ingest(lines, "batch-0001");
  EXPECT_EQ(replay.status, 200);
  EXPECT_EQ(replay.body, first.body);  // the recorded answer
  // The same lines under another batch id: every fix is a duplicate.
  auto resent = Ingest(lines, "batch-0002");
  EXPECT_EQ(resent.Json().at("stored"), 0);
  // The batch as a whole succeeds while its 30 fixes are counted as refused, each under its
  // reason.
  EXPECT_EQ(resent.Json().at("refused").at("duplicate"), 30);
  // Ninety lines were posted in three requests, and the trace still holds thirty points.
  EXPECT_EQ(Get("/api/voyages/" + voyage + "/trace").at("point_count"), 30);
}

// Slips four bad fixes into a good track and checks each reader of the data in turn: trace,
// statistics, progress and current position. The bad ones sit in the middle, so the good fixes
// after them also show that a refused fix does not become the one the next is measured against.
TEST_F(PositionsTest, BadFixesStayOutOfTraceProgressAndPosition) {
  std::string voyage = RunningVoyage();
  // 180 fixes at 10 s make 30 minutes, and 5.4 knots times 1.852 is 10.0 km/h, the speed expected
  // further down.
  auto good = Track(180, 10, 5.4);  // half an hour at 10 km/h
  std::vector<std::string> lines;
  // Adds the line just as a good one is added; nothing in the batch marks it as bad, so the
  // service has to find out by itself.
  auto bad = [&](Fix f) { lines.push_back(Tagged(Ms(f.at), RmcSentence(f))); };
  for (std::size_t i = 0; i < good.size(); ++i) {
    lines.push_back(Tagged(Ms(good[i].at), RmcSentence(good[i])));
    // 0.18 degrees of latitude is about 20 km, so five seconds would mean some 4 km/s. The next
    // good fix follows five seconds later and would look just as impossible if this one had been
    // kept.
    if (i == 40) {  // a 20 km jump five seconds later
      Fix jump = good[i];
      jump.at += seconds(5);
      jump.latitude += 0.18;
      bad(jump);
    }
    // The time is plausible, so the position is what gives this fix away.
    if (i == 80) {  // 0/0
      Fix zero = good[i];
      zero.at += seconds(5), zero.latitude = 0, zero.longitude = 0;
      bad(zero);
    }
    // Had this one been taken as the latest fix, the 59 good ones behind it would all seem to come
    // from the past.
    if (i == 120) {  // an hour ahead
      Fix future = good[i];
      future.at = NowMs() + minutes(60);
      bad(future);
    }
    // The position is that of the good fix five seconds before, so only the reported speed, about
    // 83 km/h, is out of range.
    if (i == 150) {  // a reported 45 kn
      Fix fast = good[i];
      fast.at += seconds(5), fast.sog_knots = 45;
      bad(fast);
    }
  }
  auto res = Ingest(lines);
  ASSERT_EQ(res.status, 200) << res.body;
  auto refused = res.Json().at("refused").as_object();
  // Two fixes share this reason: the jump, whose speed follows from the distance, and the one that
  // reports 45 knots itself.
  EXPECT_EQ(refused.at("impossible_speed"), 2);
  EXPECT_EQ(refused.at("null_position"), 1);
  EXPECT_EQ(refused.at("future_time"), 1);
  // The batch had 184 lines: 180 good and four refused.
  EXPECT_EQ(res.Json().at("stored"), 180);

  auto trace = Get("/api/voyages/" + voyage + "/trace");
  // A single segment shows that the refused fixes do not cut the trace in pieces either.
  ASSERT_EQ(trace.at("segments").as_array().size(), 1u);
  const auto& points = trace.at("segments").at(0).as_array();
  ASSERT_EQ(points.size(), 180u);
  for (const auto& p : points) {
    // The stretch runs along latitude 48.90, so the jump to 49.08 would stand out here.
    EXPECT_NEAR(Num(p.at("lat")), 48.90, 0.001);
    EXPECT_NE(Num(p.at("lng")), 0);
  }
  // The cleaned distance is the good track's, within 1 %.
  double reference_km = 0;
  // Summed from the generated fixes themselves, 179 legs of about 27.8 m or nearly 5 km. One per
  // cent of that is about 50 m, whereas the jump there and back would add some 40 km.
  for (std::size_t i = 1; i < good.size(); ++i) reference_km += DistanceM(good[i - 1], good[i]) / 1000;
  auto stats = Get("/api/voyages/" + voyage + "/gps-statistics");
  EXPECT_NEAR(Num(stats.at("real_distance_km")), reference_km, reference_km * 0.01);
  // The 45 knot fix would have raised this to about 83 km/h.
  EXPECT_NEAR(Num(stats.at("max_speed_kmh")), 10.0, 0.3);
  EXPECT_EQ(stats.at("point_count"), 180);

  auto progress = Get("/api/voyages/" + voyage + "/progress");
  // The future fix carries the latest time of the batch but an earlier position, so progress would
  // point back along the track if it had been accepted.
  EXPECT_NEAR(Num(progress.at("progress").at("last_latitude")), good.back().latitude, 1e-6);
  EXPECT_NEAR(Num(progress.at("progress").at("last_longitude")), good.back().longitude, 1e-6);
  EXPECT_NEAR(Num(progress.at("navigated_km")), reference_km, reference_km * 0.01);
  // Progress gives this speed in metres per second, about 2.78, while the statistics above use
  // km/h and the current position knots.
  EXPECT_NEAR(Num(progress.at("progress").at("last_speed_ms")), 5.4 * 0.514444, 0.01);
  EXPECT_NEAR(Num(progress.at("speed").at("max_kmh")), 10.0, 0.3);

  auto current = Get("/api/boats/" + boat + "/current-position");
  EXPECT_EQ(current.at("source"), "nmea_wifi");
  // The relay ranks first; the feed in the next test has priority 2.
  EXPECT_EQ(current.at("source_priority"), 1);
  EXPECT_NEAR(Num(current.at("position").at("latitude")), good.back().latitude, 1e-6);
  EXPECT_EQ(Str(current.at("position").at("voyage_id")), voyage);
  EXPECT_NEAR(Num(current.at("position").at("speed_knots")), 5.4, 0.05);
  // The last good fix is about ten seconds old, well within what counts as fresh.
  EXPECT_EQ(current.at("stale"), false);
}

// Stands in for the outside AIS feed, so that the poll needs no network and its answer is known in
// advance.
class FakeFeed final : public AisFeed {
 public:
  std::string Name() const override { return "Flux de test"; }
  // Knows a single vessel and passes over other MMSIs in silence. The time is taken at each call,
  // so the position is 30 seconds old whenever the poll happens.
  std::vector<FeedPosition> Latest(const std::vector<std::string>& mmsis) override {
    std::vector<FeedPosition> out;
    for (const auto& m : mmsis)
      if (m == "226000001") out.push_back({m, 48.95, 2.30, 4.0, 180.0, std::nullopt, 0, NowMs() - seconds(30)});
    return out;
  }
};

// The source is chosen by priority among those still fresh. The relay outranks the feed, but with
// its last fix 20 minutes old it has to give way until it sends again.
TEST_F(PositionsTest, TheBestFreshSourceIsTheCurrentPosition) {
  // Has to be in place before PollFeed runs, as the services passed to it are where the feed is
  // found.
  svc.app().ports().positions.feed = std::make_shared<FakeFeed>();
  // The poll is called directly instead of waiting for a timer, and it needs the tracker inside
  // the running module. The module is found by name, and the cast of a reference would throw if it
  // had another type.
  auto& tracker = dynamic_cast<PositionsModule&>(*[&] {
                    for (const auto& m : svc.app().modules())
                      if (m->Name() == "positions") return m.get();
                    return static_cast<Module*>(nullptr);
                  }())
                      .tracker();
  // The relay's fixes ended 20 minutes ago; the feed's is fresh.
  auto old = Track(10, 10, 5);
  // Moves the whole run back, so its last fix is 20 minutes and 10 seconds old.
  for (auto& f : old) f.at -= minutes(20);
  ASSERT_EQ(Ingest(Lines(old)).status, 200);
  // One position is expected, as the feed knows one MMSI.
  EXPECT_EQ(PollFeed(tracker, svc.app().services()), 1);
  auto current = Get("/api/boats/" + boat + "/current-position");
  EXPECT_EQ(current.at("source"), "aisstream");
  EXPECT_EQ(current.at("source_priority"), 2);
  // The latitude comes from the feed; the relay's fixes all lie at 48.90, so the two cannot be
  // confused.
  EXPECT_NEAR(Num(current.at("position").at("latitude")), 48.95, 1e-9);
  // The relay answers again: it wins over the fresher feed.
  ASSERT_EQ(Ingest(Lines(Track(3, 10, 5))).status, 200);
  EXPECT_EQ(Get("/api/boats/" + boat + "/current-position").at("source"), "nmea_wifi");
  // Organisation B's boat has none of it.
  EXPECT_TRUE(Get("/api/boats/" + boat_b + "/current-position", b).at("position").is_null());
}

// Covers the two warnings separately, on two boats, so that each answer holds exactly one of them.
TEST_F(PositionsTest, TheTransponderSaysMooredWhileTheBoatMovesOrFallsSilent) {
  auto fixes = Track(12, 10, 6.5);
  std::vector<std::string> lines;
  for (const auto& f : fixes) {
    AisMessage m;
    // Status 5 means moored in AIS, and the same message reports 6.5 knots. The contradiction is
    // repeated over 12 reports spanning 110 seconds, so it is more than a single odd value.
    m.type = 1, m.mmsi = "226000001", m.navigation_status = 5;
    m.latitude = f.latitude, m.longitude = f.longitude, m.sog_knots = 6.5, m.cog_deg = 90, m.heading_deg = 90;
    // The flag marks the sentences as the boat's own transponder, which is what makes its status
    // count for this boat.
    for (const auto& s : AisSentences(EncodeAis(m), true, 'A', 0)) lines.push_back(Tagged(Ms(f.at), s));
  }
  ASSERT_EQ(Ingest(lines).status, 200);
  auto warnings = Get("/api/boats/" + boat + "/current-position").at("ais_warnings").as_array();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].at("code"), "transponder_status_stale");
  // 6.5 knots is 12.04 km/h.
  EXPECT_NEAR(Num(warnings[0].at("speed_kmh")), 6.5 * 1.852, 0.1);

  // Organisation B's boat last heard 20 minutes ago.
  std::string key_b = IssueKey(b, boat_b);
  // At 0.1 knots the boat is practically still, which leaves the age of the data as the only thing
  // to warn about.
  auto quiet = Track(3, 10, 0.1);
  for (auto& f : quiet) f.at -= minutes(20);
  // Sent with the other boat's key: the key decides which boat the fixes belong to.
  ASSERT_EQ(Ingest(Lines(quiet), "", key_b).status, 200);
  auto silent = Get("/api/boats/" + boat_b + "/current-position", b);
  ASSERT_EQ(silent.at("ais_warnings").as_array().size(), 1u);
  EXPECT_EQ(silent.at("ais_warnings").at(0).at("code"), "long_silence");
  // 1200 s from the shift plus the 10 s by which a track ends before now makes 1210 s, with 5 s
  // allowed for the run of the test.
  EXPECT_NEAR(Num(silent.at("ais_warnings").at(0).at("silence_seconds")), 20 * 60 + 10, 5);  // its last fix
  EXPECT_EQ(silent.at("stale"), true);
}

// The own boat's static messages and a neighbour's, in one batch.
std::vector<std::string> AisBatch() {
  auto now = Ms(NowMs());
  std::vector<std::string> lines;
  // A message may take several sentences, and all of them get the same sequence number. That works
  // because the sentences of one message are added together before the next message starts.
  auto add = [&](const AisMessage& m, bool own) {
    for (const auto& s : AisSentences(EncodeAis(m), own, 'A', 1)) lines.push_back(Tagged(now, s));
  };
  AisMessage five;
  five.type = 5, five.mmsi = "226000001", five.name = "LE VALEUREUX", five.callsign = "FMVL", five.ship_type_code = 79;
  // Bow and stern distances add up to 85 m, the length that the inland message also gives.
  five.to_bow = 60, five.to_stern = 25, five.to_port = 5, five.to_starboard = 4, five.draught_m = 2.4;
  five.destination = "ROUEN", five.eta_month = 12, five.eta_day = 31, five.eta_hour = 18, five.eta_minute = 0;
  add(five, true);
  AisMessage inland;
  inland.type = 8, inland.mmsi = "226000001", inland.dac = 200, inland.fid = 10, inland.eni = "01234567";
  inland.inland_length_m = 85, inland.inland_beam_m = 9.5, inland.inland_ship_type = 8010, inland.hazard_cones = 1;
  inland.inland_draught_m = 2.4, inland.loaded = true;
  add(inland, true);
  // No heading is set here, and the neighbour is copied from this report, which is why its heading
  // must be absent from the snapshot.
  AisMessage own_report;
  own_report.type = 1, own_report.mmsi = "226000001", own_report.navigation_status = 0;
  own_report.latitude = 48.90, own_report.longitude = 2.30, own_report.sog_knots = 5, own_report.cog_deg = 90;
  add(own_report, true);
  AisMessage neighbour = own_report;
  // About 110 m north and 370 m east of the own boat, inside the box the tests ask for.
  neighbour.mmsi = "227113000", neighbour.latitude = 48.901, neighbour.longitude = 2.305;
  add(neighbour, false);
  AisMessage name = five;
  // Markup in a ship's name, to see that the service hands it on as plain data.
  name.mmsi = "227113000", name.name = "<b>x</b>", name.destination = "PARIS";
  add(name, false);
  AisMessage far = own_report;
  // Hundreds of kilometres away, so that only the box can keep it out of the answers.
  far.mmsi = "227113001", far.latitude = 45.0, far.longitude = 5.0;
  add(far, false);
  return lines;
}

TEST_F(PositionsTest, TheOwnTransponderFeedsStaticDataAndOthersTheTraffic) {
  ASSERT_EQ(Ingest(AisBatch()).status, 200);
  auto s = Get("/api/boats/" + boat + "/ais-static");
  EXPECT_EQ(s.at("mmsi"), "226000001");
  EXPECT_EQ(s.at("name"), "LE VALEUREUX");
  EXPECT_EQ(s.at("callsign"), "FMVL");
  // Text and not a number, or the leading zero would be lost.
  EXPECT_EQ(s.at("eni"), "01234567");
  EXPECT_EQ(s.at("inland_ship_type"), 8010);
  EXPECT_EQ(s.at("hazard_cones"), 1);
  EXPECT_EQ(s.at("loaded"), true);
  EXPECT_EQ(Num(s.at("length_meters")), 85);
  EXPECT_EQ(Num(s.at("draught_meters")), 2.4);
  EXPECT_FALSE(s.at("last_static_at").is_null());
  auto declared = Get("/api/boats/" + boat + "/ais-declared-voyage");
  EXPECT_EQ(declared.at("destination_text"), "ROUEN");
  EXPECT_EQ(Num(declared.at("draught_meters")), 2.4);
  // The year is cut off before comparing, since an AIS arrival time has month, day, hour and
  // minute but no year; the service has to add one, and it depends on today's date.
  EXPECT_EQ(Str(declared.at("eta_declared")).substr(4), "-12-31T18:00:00.000Z");

  // The order is west, south, east, north.
  const std::string box = "/api/ais/nearby/snapshot?bbox=2.2,48.8,2.4,49.0";
  auto boats = Get(box + "&source_boat_id=" + boat).at("boats").as_array();
  ASSERT_EQ(boats.size(), 1u);  // the own boat and the one outside the box left out
  EXPECT_EQ(boats[0].at("mmsi"), "227113000");
  EXPECT_EQ(boats[0].at("name"), "<B>X</B>");  // as sent (AIS text has no lower case): the client shows it as text
  EXPECT_EQ(boats[0].at("ais_class"), "A");
  // A missing value is left out instead of being sent as AIS's own code for it.
  EXPECT_FALSE(boats[0].as_object().contains("heading_deg"));  // not available, absent
  // Another organisation sees none of it, and may not name this boat as the source.
  EXPECT_TRUE(Get(box, b).at("boats").as_array().empty());
  EXPECT_EQ(c.Get(box + "&source_boat_id=" + boat, B()).status, 404);
  // A malformed id is answered just like a boat that cannot be seen.
  EXPECT_EQ(c.Get(box + "&source_boat_id=not-an-id", A()).status, 404);
  // Boxes are checked before anything is read.
  for (const char* bbox : {"", "2.2,48.8,2.4", "2.4,48.8,2.2,49.0", "2.2,48.8,2.4,nan", "2.2,48.8,2.4,49.0,1",
                           "-10,40,10,60", "2.2,48.8,2.4,1e999", "a,b,c,d"}) {
    // The list covers too few and too many numbers, west and east swapped, NaN, a number too large
    // for a double and plain text. The box from -10,40 to 10,60 is well formed, which leaves its
    // extent of 20 by 20 degrees as the reason for refusal.
    auto res = c.Get(std::string("/api/ais/nearby/snapshot?bbox=") + bbox, A());
    EXPECT_EQ(res.status, 422) << bbox << ": " << res.body;
  }
  EXPECT_EQ(c.Get("/api/ais/nearby/snapshot", A()).status, 422);
}

// The streams are opened and their first output awaited before anything is ingested, so the events
// that follow must come from that batch and cannot have been missed.
TEST_F(PositionsTest, StreamsCarryTheBoatsPositionsAndTheTrafficToItsOrganisationOnly) {
  StreamReader position(svc.port(), "/api/boats/" + boat + "/position-stream?access_token=" + a);
  ASSERT_TRUE(position.ReadUntil("text/event-stream"));
  StreamReader nearby(svc.port(), "/api/ais/nearby/stream?bbox=2.2,48.8,2.4,49.0&source_boat_id=" + boat,
                      "Authorization: Bearer " + a + "\r\n");
  // The first event is a snapshot even when there is no traffic yet, so a client has a starting
  // state to apply the updates to.
  ASSERT_TRUE(nearby.ReadUntil("event: snapshot\ndata: {\"boats\":[]}"));
  StreamReader other(svc.port(), "/api/boats/" + boat + "/position-stream?access_token=" + b);
  // Reads to the end of the headers, which hold the status; the refused request never becomes a
  // stream.
  ASSERT_TRUE(other.ReadUntil("\r\n\r\n"));
  EXPECT_NE(other.got().find("404"), std::string::npos);

  ASSERT_EQ(Ingest(AisBatch()).status, 200);
  ASSERT_TRUE(position.ReadUntil("event: position\ndata: "));
  EXPECT_NE(position.got().find("\"boat_id\":\"" + boat + "\""), std::string::npos);
  ASSERT_TRUE(nearby.ReadUntil("event: update\ndata: "));
  // The traffic stream applies the same choice as the snapshot: the neighbour is in, the far
  // vessel and the own boat are out.
  EXPECT_NE(nearby.got().find("227113000"), std::string::npos);
  EXPECT_EQ(nearby.got().find("227113001"), std::string::npos);               // outside the box
  EXPECT_EQ(nearby.got().find("\"mmsi\":\"226000001\""), std::string::npos);  // the own boat

  // The token in the query is for streams only.
  EXPECT_EQ(c.Get("/api/boats/" + boat + "/current-position?access_token=" + a).status, 401);
}

// Moored vessels still report small changes of position. An hour of them, with many neighbours
// close together, must not add up to speed or raise a warning.
TEST_F(PositionsTest, AMooredHourAmongThirtyMooredNeighboursShowsNoMotion) {
  RecordingPlan plan;
  plan.route = kStretch;
  // The recording ends now, so its last reports are fresh when the snapshot is asked for.
  plan.start = NowMs() - seconds(3600);
  plan.seconds = 3600;
  plan.own_mmsi = "226000001";
  plan.own_moored = true;
  plan.own_start_fraction = 0.5;
  // The MMSIs run from 227120010 to 227120039; starting at 10 keeps them at nine digits. The
  // values along the stretch go from 0.470 to 0.528 around the own boat's 0.5, and the sides
  // alternate between -30 and 30.
  for (int i = 0; i < 30; ++i)
    plan.neighbours.push_back({"2271200" + std::to_string(10 + i), "AMARRE " + std::to_string(i), 79, i % 5 == 0, true,
                               0, false, 0.5 + (i - 15) * 0.002, (i % 2 ? 1 : -1) * 30.0, 0});
  IngestAll(GenerateRecording(plan));
  auto boats = Get("/api/ais/nearby/snapshot?bbox=2.2,48.8,2.5,49.0&source_boat_id=" + boat).at("boats").as_array();
  // All thirty neighbours and not the own boat, although it lies in the middle of them.
  ASSERT_EQ(boats.size(), 30u);
  for (const auto& n : boats) {
    EXPECT_LT(Num(n.at("sog_kn")), 0.3) << json::serialize(n);
    // Class B reports carry no navigational status.
    if (n.at("ais_class") == "A") EXPECT_EQ(n.at("navigation_status"), 5) << json::serialize(n);
  }
  auto current = Get("/api/boats/" + boat + "/current-position");
  EXPECT_LT(Num(current.at("position").at("speed_knots")), 0.3);
  // Neither a stale status nor a long silence applies: the boat lies still and was heard a moment
  // ago.
  EXPECT_TRUE(current.at("ais_warnings").as_array().empty());
}

}  // namespace
}  // namespace halovarde::testing
