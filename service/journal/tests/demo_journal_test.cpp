// The demo data set's journal: a day on the running voyage and a shared completed one, seeded
// once (a second run adds nothing).
#include <iostream>
#include <sstream>

#include "demo/ids.h"
#include "demo/seed.h"
#include "journal_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

class DemoJournal : public JournalTest {
 protected:
  // Runs the seeding command in process, feeding the password through std::cin and collecting what
  // it prints. The assertion at the end leaves this helper only, so a failed seed is recorded but
  // the test body goes on.
  void Seed() {
    std::istringstream in("mot de passe de démo\n");
    auto* previous = std::cin.rdbuf(in.rdbuf());
    ::testing::internal::CaptureStdout();
    int rc = demo::SeedDemo(svc.app().database(), svc.app().modules(), {"--password-stdin"});
    printed += ::testing::internal::GetCapturedStdout();
    // Must come before `in` is destroyed and before the assertion can return, or std::cin would
    // keep a pointer to a dead buffer.
    std::cin.rdbuf(previous);
    ASSERT_EQ(rc, 0);
  }
  // Gathers the output of each Seed call, so text printed by either run is found.
  std::string printed;
};

TEST_F(DemoJournal, RunningVoyageHasADayOfJournalAndACompletedOneIsShared) {
  Seed();
  Seed();  // a second run adds nothing
  std::string owner = svc.TokenFor(demo::kShipownerId, kJournalRights);
  auto running = Get("/api/voyages/active?boatId=" + std::string(demo::kBoatVaillantId), owner).at("voyage");
  ASSERT_TRUE(running.is_object());
  auto events = Get("/api/voyages/" + Str(running.at("id")) + "/events", owner).at("data").as_array();
  std::map<std::string, int> types;
  std::string photo;
  for (const auto& e : events) {
    ++types[Str(e.at("event_type"))];
    if (!e.at("photo_urls").as_array().empty()) photo = Str(e.at("photo_urls").at(0));
  }
  // Exact counts also check the second run: had it seeded again, these would be doubled.
  EXPECT_EQ(types["voyage_start"], 1);
  EXPECT_EQ(types["lock_in"], 2);
  EXPECT_EQ(types["lock_out"], 2);
  EXPECT_EQ(types["loading_end"], 1);
  EXPECT_EQ(types["mooring"], 1);
  EXPECT_EQ(types["incident"], 1);
  ASSERT_FALSE(photo.empty());
  auto image = c.Get(photo, svc.Auth(owner));
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.Header("content-type"), "image/png");
  auto progress = Get("/api/voyages/" + Str(running.at("id")) + "/lock-progress", owner);
  // Not the number of lock_out events, which is 2 above.
  EXPECT_EQ(progress.at("counters").at("passed"), 3);

  auto list = Get("/api/voyages?status=completed", owner);
  int shared = 0;
  for (const auto& v : list.at("data").as_array()) {
    auto info = Get("/api/voyages/" + Str(v.at("id")) + "/tracking-link/info", owner);
    // Voyages never shared answer with has_link false and are passed over.
    if (info.at("has_link") != true) continue;
    ++shared;
    EXPECT_EQ(c.Get("/api/voyages/" + Str(v.at("id")) + "/report-pdf", svc.Auth(owner)).status, 200);
  }
  EXPECT_EQ(shared, 1);
  EXPECT_NE(printed.find("/suivi/"), std::string::npos);
}

}  // namespace
}  // namespace halovarde::testing
