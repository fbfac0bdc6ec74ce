// Engines and their hour counters over HTTP: readings never going down, one main engine,
// replacement that archives the old engine with its history, soft deletion.
#include <atomic>
#include <thread>

#include "fleet_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

class Engines : public FleetTest {
 protected:
  // Initialised after the FleetTest members, which CreateBoat needs (client and token). GoogleTest
  // builds a new fixture for each test, so each one has its own boat.
  std::string boat = CreateBoat({{"name", "Le Valeureux"}, {"mmsi", "226000100"}});

  // Returns the raw result without expecting 201, unlike the fixture's Post, so that tests can
  // check refusals.
  HttpResult Reading(const std::string& engine, json::object body) {
    return c.PostJson("/api/engines/" + engine + "/readings", body, A());
  }
  // The query is appended as it stands and must bring its own question mark.
  json::array List(const std::string& query = "") {
    return GetJson("/api/boats/" + boat + "/engines" + query).at("data").as_array();
  }
};

TEST_F(Engines, ReadingsNeverGoBelowTheLastOne) {
  std::string engine = CreateEngine(boat, {{"label", "Moteur principal"}, {"is_main", true}, {"power_hp", 800}});
  ASSERT_EQ(Reading(engine, {{"hours", 1500.5}}).status, 201);
  auto last = List().at(0).at("last_reading");
  EXPECT_EQ(Num(last.at("hours")), 1500.5);
  EXPECT_TRUE(last.at("recordedAt").is_string());

  // An empty message means that only the status is checked.
  struct Case {
    json::object body;
    int status;
    std::string message;
  };
  // The order matters: the cases run against one engine, and each accepted reading moves the
  // limits for the next. The 1400 h accepted for 2020 is what makes 1450 h in 2019 too high. The
  // 2099 case is refused although 1600 exceeds the last 1510, because its date lies in the future.
  const std::vector<Case> cases = {
      {{{"hours", 1499}}, 422, "Inférieur au dernier relevé (1500.5 h)."},
      {{{"hours", -1}}, 422, "Nombre d'heures invalide."},
      {{{"hours", "1600"}}, 422, "Nombre d'heures invalide."},
      {{}, 422, "Nombre d'heures invalide."},
      {{{"hours", 1500.5}}, 201, ""},  // equal is fine (engine stopped)
      {{{"hours", 1510}}, 201, ""},
      // Dated in the past, between two readings: must fit between them.
      {{{"hours", 1400}, {"recorded_at", "2020-01-01T00:00:00Z"}}, 201, ""},
      {{{"hours", 1450}, {"recorded_at", "2019-06-01T00:00:00Z"}}, 422, "Supérieur au relevé suivant (1400 h)."},
      {{{"hours", 1600}, {"recorded_at", "2099-01-01T00:00:00Z"}}, 422, ""},
  };
  for (const auto& k : cases) {
    auto res = Reading(engine, k.body);
    EXPECT_EQ(res.status, k.status) << json::serialize(k.body) << " → " << res.body;
    if (!k.message.empty()) {
      // The details map a field to its list of messages; this takes the first message of the first
      // field.
      EXPECT_EQ(res.Json().at("error").at("details").as_object().begin()->value().at(0).as_string(), k.message)
          << json::serialize(k.body);
    }
  }
  auto history = GetJson("/api/engines/" + engine + "/readings").at("data").as_array();
  // The first 1500.5, then the accepted 1500.5, 1510 and 1400: refused readings leave no row.
  ASSERT_EQ(history.size(), 4u);
  // The order follows the reading's date, not its insertion: 1400 was stored last but is dated
  // 2020, so 1510 stays in front and remains the last reading.
  EXPECT_EQ(Num(history.front().at("hours")), 1510);
  EXPECT_EQ(Num(List().at(0).at("last_reading").at("hours")), 1510);
}

TEST_F(Engines, ConcurrentReadingsStillNeverGoDown) {
  std::string engine = CreateEngine(boat, {{"label", "Moteur principal"}});
  std::vector<std::thread> crew;
  // Atomic because six threads increment it.
  std::atomic<int> accepted{0};
  for (int t = 0; t < 6; ++t)
    crew.emplace_back([&, t] {
      for (int i = 0; i < 6; ++i) {
        // Values run from 1000 to 1160 in steps of 10. Thread 0 starts with 1000, 1130, 1090: the
        // third must be refused once 1130 is in, whatever the other threads do.
        double hours = 1000 + ((t * 7 + i * 13) % 17) * 10;  // values out of order on purpose
        if (Reading(engine, {{"hours", hours}}).status == 201) ++accepted;
      }
    });
  for (auto& t : crew) t.join();
  auto history = GetJson("/api/engines/" + engine + "/readings").at("data").as_array();
  // Equal counts mean that no accepted reading was lost and no refused one was stored.
  ASSERT_EQ(history.size(), static_cast<std::size_t>(accepted.load()));
  // Without at least one accepted reading, the loop below would pass without comparing anything.
  ASSERT_GT(accepted.load(), 0);
  // Newest first: every reading is at most the one recorded after it.
  for (std::size_t i = 1; i < history.size(); ++i)
    EXPECT_GE(Num(history[i - 1].at("hours")), Num(history[i].at("hours"))) << "at " << i;
}

TEST_F(Engines, AnEngineWithoutCounterTakesNoReading) {
  std::string generator = CreateEngine(boat, {{"label", "Groupe électrogène"}, {"is_propulsion", false}, {"tracks_hours", false}});
  auto res = Reading(generator, {{"hours", 10}});
  // 10 hours is a valid value, so the refusal is a conflict with the engine's state (409), not a
  // validation error (422).
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(res.Json().at("error").at("code"), "ENGINE_WITHOUT_COUNTER");
  EXPECT_TRUE(List().at(0).at("last_reading").is_null());
}

TEST_F(Engines, OneMainEnginePerBoatAndALabelIsRequired) {
  std::string port = CreateEngine(boat, {{"label", "Bâbord"}, {"is_main", true}});
  // A second main engine is accepted and takes the flag from the first; the patch of the port
  // engine below moves it back the same way.
  std::string starboard = CreateEngine(boat, {{"label", "Tribord"}, {"is_main", true}});
  auto mains = [&] {
    int n = 0;
    for (const auto& e : List()) n += e.at("is_main").as_bool();
    return n;
  };
  EXPECT_EQ(mains(), 1);
  EXPECT_TRUE(GetJson("/api/engines/" + starboard).at("is_main").as_bool());
  ASSERT_EQ(c.PatchJson("/api/engines/" + port, {{"is_main", true}}, A()).status, 200);
  EXPECT_EQ(mains(), 1);
  EXPECT_FALSE(GetJson("/api/engines/" + starboard).at("is_main").as_bool());
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/engines", {{"label", ""}}, A()).status, 422);
  // An explicit null would clear the label, so it is refused like the empty one at creation.
  EXPECT_EQ(c.PatchJson("/api/engines/" + port, {{"label", nullptr}}, A()).status, 422);
  // An engine cannot be moved to another boat through its body.
  std::string other = CreateBoat({{"name", "Autre"}});
  auto moved = c.PatchJson("/api/engines/" + port, {{"boat_id", other}, {"label", "Bâbord"}}, A()).Json();
  EXPECT_EQ(Str(moved.at("boat_id")), boat);
}

TEST_F(Engines, ReplacementArchivesTheOldEngineWithItsHistory) {
  std::string old_id = CreateEngine(boat, {{"label", "Moteur principal"}, {"is_main", true}, {"brand", "Caterpillar"},
                                           {"model", "3508"}, {"power_hp", 1000}, {"serial_number", "CAT-1"}});
  ASSERT_EQ(Reading(old_id, {{"hours", 42000}}).status, 201);
  std::vector<std::pair<std::string, std::string>> moved;
  // The hook must be registered before the replacement is requested. The pair is checked right
  // after the answer, so the hook has to run within the request.
  svc.app().ports().fleet.engine_replaced.push_back(
      [&](db::Connection&, const std::string&, const std::string& from, const std::string& to) { moved.emplace_back(from, to); });

  // The body asks for is_main false, yet the new engine must come out as main because the old one
  // was. The 3 initial hours become its first reading.
  auto res = c.PostJson("/api/engines/" + old_id + "/replace",
                        {{"model", "C32"}, {"serial_number", "CAT-2"}, {"power_hp", 1200}, {"is_main", false},
                         {"initial_hours", 3}},
                        A());
  ASSERT_EQ(res.status, 201) << res.body;
  auto fresh = res.Json();
  std::string new_id(fresh.at("id").as_string());
  // Starts from the old label, flags and brand; main like the one it replaces; its own counter.
  EXPECT_EQ(fresh.at("label"), "Moteur principal");
  // Not in the body, so copied from the old engine, while the model sent in the body replaces the
  // old 3508.
  EXPECT_EQ(fresh.at("brand"), "Caterpillar");
  EXPECT_EQ(fresh.at("model"), "C32");
  EXPECT_TRUE(fresh.at("is_main").as_bool());
  EXPECT_EQ(Str(fresh.at("replaces_engine_id")), old_id);
  EXPECT_EQ(Num(fresh.at("last_reading").at("hours")), 3);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], std::make_pair(old_id, new_id));

  auto active = List();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(Str(active[0].at("id")), new_id);
  auto old = GetJson("/api/engines/" + old_id);
  EXPECT_FALSE(old.at("archived_at").is_null());
  EXPECT_EQ(Str(old.at("replaced_by_engine_id")), new_id);
  EXPECT_FALSE(old.at("is_main").as_bool());
  EXPECT_EQ(Num(old.at("last_reading").at("hours")), 42000);
  EXPECT_EQ(GetJson("/api/engines/" + old_id + "/readings").at("data").as_array().size(), 1u);
  EXPECT_EQ(List("?include_archived=true").size(), 2u);
  // History is read-only.
  EXPECT_EQ(Reading(old_id, {{"hours", 42001}}).status, 409);
  EXPECT_EQ(c.PatchJson("/api/engines/" + old_id, {{"label", "X"}}, A()).status, 409);
  // An engine that already has a successor cannot be replaced again, so the link between old and
  // new stays one to one.
  EXPECT_EQ(c.PostJson("/api/engines/" + old_id + "/replace", json::object(), A()).status, 409);
  // The new counter is the new engine's own: low values are fine.
  EXPECT_EQ(Reading(new_id, {{"hours", 10}}).status, 201);
}

TEST_F(Engines, DeletionKeepsTheReadings) {
  std::string engine = CreateEngine(boat, {{"label", "Moteur"}});
  ASSERT_EQ(Reading(engine, {{"hours", 10}}).status, 201);
  EXPECT_EQ(Delete("/api/engines/" + engine), 204);
  // A deleted engine is gone even from the archived list, and a reading on it gets 404, where a
  // replaced engine answers 409.
  EXPECT_TRUE(List("?include_archived=true").empty());
  EXPECT_EQ(Reading(engine, {{"hours", 11}}).status, 404);
  // The API no longer shows the engine, so the surviving reading is counted in the database.
  auto conn = svc.app().database().Acquire();
  EXPECT_EQ(conn->Query("SELECT COUNT(*) AS n FROM engine_readings WHERE engine_id = ?", {engine}).rows[0]["n"].AsInt(), 1);
}

}  // namespace
}  // namespace halovarde::testing
