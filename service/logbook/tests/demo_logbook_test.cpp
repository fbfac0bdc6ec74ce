// The demo data set's logbook and crew: a month of days on two boats, one signed, one breaking
// its mode's rest rule, a session history with a relay and pauses, a session open today; seeded
// once (a second run adds nothing).
#include <iostream>
#include <sstream>

#include "core/clock.h"
#include "demo/ids.h"
#include "demo/seed.h"
#include "logbook/paris_time.h"
#include "logbook_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

class DemoLogbook : public LogbookTest {
 protected:
  void Seed() {
    std::istringstream in("mot de passe de démo\n");
    auto* previous = std::cin.rdbuf(in.rdbuf());
    ::testing::internal::CaptureStdout();
    int rc = demo::SeedDemo(svc.app().database(), svc.app().modules(), {"--password-stdin"});
    ::testing::internal::GetCapturedStdout();
    std::cin.rdbuf(previous);
    ASSERT_EQ(rc, 0);
  }
};

TEST_F(DemoLogbook, AMonthOfDaysAndSessions) {
  Seed();
  Seed();
  auto owner = svc.Auth(svc.TokenFor(demo::kShipownerId, EveryRight()));
  const std::string today = logbook::ParisDate(Now());
  std::string from = today;
  for (int i = 0; i < 31; ++i) from = logbook::PreviousDate(from);
  auto read = [&](const char* boat_id) {
    return GetJson(std::string("/api/boats/") + boat_id + "/logbook-regulatory?from=" + from + "&to=" + today, owner)
        .at("data")
        .as_array();
  };
  auto vaillant = read(demo::kBoatVaillantId), conflans = read(demo::kBoatConflansId);
  EXPECT_GE(vaillant.size(), 30u);
  EXPECT_GE(conflans.size(), 30u);
  int signed_days = 0, with_violation = 0;
  for (const auto& d : vaillant) {
    signed_days += d.at("is_signed").as_bool();
    with_violation += !d.at("violations").as_array().empty();
  }
  EXPECT_EQ(signed_days, 1);
  EXPECT_GE(with_violation, 1);

  auto boat_path = std::string("/api/boats/") + demo::kBoatVaillantId + "/crew-session";
  auto open = GetJson(boat_path, owner).at("session");
  ASSERT_TRUE(open.is_object());
  EXPECT_TRUE(open.at("ended_at").is_null());
  auto history = GetJson(boat_path + "/history?limit=100", owner).at("data").as_array();
  int relays = 0, pauses = 0;
  for (const auto& s : history) {
    relays += Str(s.at("end_reason")) == "crew_relay";
    pauses += static_cast<int>(s.at("pauses").as_array().size());
  }
  EXPECT_EQ(relays, 1);
  EXPECT_GT(pauses, 20);
}

}  // namespace
}  // namespace halovarde::testing
