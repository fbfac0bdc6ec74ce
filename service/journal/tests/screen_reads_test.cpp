// The reads beside the journal that the running-voyage banner waits on: the voyage running on a
// boat and the notices to skippers on a voyage's route.
#include <algorithm>
#include <mutex>

#include "journal_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

using ScreenReads = JournalTest;

TEST_F(ScreenReads, ActiveVoyageIsTheOneRunningOnTheBoatOfTheCallersOrganisation) {
  std::string other_boat = CreateBoat(a, "Le Second");
  NewVoyage();  // planned: not active
  std::string running = RunningVoyage();
  std::string running_b = NewVoyage({}, b, boat_b);
  ASSERT_EQ(Action(running_b, "start", {}, b).status, 204);

  struct Case {
    std::string label, query, token, expected;  // expected "" = null
  };
  const std::vector<Case> cases = {
      {"its boat", "?boatId=" + boat, a, running},
      {"any boat", "", a, running},
      {"a boat without a running voyage", "?boatId=" + other_boat, a, ""},
      {"another organisation's boat", "?boatId=" + boat_b, a, ""},
      {"the boat of another organisation's caller", "?boatId=" + boat, b, ""},
      {"unknown boat", "?boatId=nope", a, ""},
  };
  for (const auto& k : cases) {
    auto body = Get("/api/voyages/active" + k.query, k.token);
    ASSERT_TRUE(body.contains("voyage")) << k.label;
    if (k.expected.empty()) {
      EXPECT_TRUE(body.at("voyage").is_null()) << k.label;
    } else {
      EXPECT_EQ(Str(body.at("voyage").at("id")), k.expected) << k.label;
      EXPECT_EQ(Str(body.at("voyage").at("status")), "in_progress") << k.label;
    }
  }
  // The literal path is not mistaken for a voyage id, and ids still answer.
  EXPECT_EQ(c.Get("/api/voyages/" + running, A()).status, 200);
}

// Records the fairways it was asked about and answers one blocking notice.
struct FakeNotices : journal::NoticesSource {
  std::mutex mu;
  std::vector<std::string> asked;
  std::string lang;
  journal::NoticeDigest InForce(const std::vector<std::string>& fairways, const std::string& l) override {
    std::lock_guard lock(mu);
    asked = fairways;
    lang = l;
    journal::Notice n{"H-1", "S-2", "FR/2026/0042", "Chômage écluse", "FR", "France", fairways, "2026-12-01", "9999-12-31"};
    return {"blocked", {n}};
  }
};

TEST_F(ScreenReads, NoticesComeFromTheProviderForTheRouteFairwaysElseAreDisabled) {
  std::string id = NewVoyage();
  // Locks added by hand after the computed route has settled, so its planning cannot replace them.
  WaitItinerary(c, A(), id);
  for (auto [name, waterway] : {std::pair{"Écluse A", "Seine"}, {"Écluse B", "Oise"}, {"Écluse C", "Seine"}})
    ASSERT_EQ(c.PostJson("/api/voyages/" + id + "/planned-locks", {{"lock_isrs", ""}, {"lock_name", name}, {"waterway", waterway}},
                         A()).status / 100, 2);

  auto off = Get("/api/voyages/" + id + "/notices?lang=fr");
  EXPECT_EQ(off.at("enabled"), false);
  EXPECT_EQ(off.at("items"), json::array());
  EXPECT_EQ(Str(off.at("status")), "open");

  auto fake = std::make_shared<FakeNotices>();
  svc.app().ports().journal.notices = fake;
  auto on = Get("/api/voyages/" + id + "/notices?lang=de");
  EXPECT_EQ(on.at("enabled"), true);
  EXPECT_EQ(Str(on.at("status")), "blocked");
  // The fairways of the planned locks (the computed ones and those added by hand), each once.
  std::vector<std::string> fairways;
  for (const auto& f : on.at("fairways").as_array()) fairways.push_back(Str(f));
  EXPECT_EQ(std::count(fairways.begin(), fairways.end(), "Seine"), 1);
  EXPECT_EQ(std::count(fairways.begin(), fairways.end(), "Oise"), 1);
  ASSERT_EQ(on.at("items").as_array().size(), 1u);
  const auto& item = on.at("items").at(0);
  EXPECT_EQ(Str(item.at("headerId")), "H-1");
  EXPECT_EQ(Str(item.at("sectionId")), "S-2");
  EXPECT_EQ(Str(item.at("dateEnd")), "9999-12-31");
  EXPECT_EQ(fake->asked, fairways);
  EXPECT_EQ(fake->lang, "de");

  // A language that is not two letters falls back to French; another organisation gets 404.
  Get("/api/voyages/" + id + "/notices?lang=../x");
  EXPECT_EQ(fake->lang, "fr");
  EXPECT_EQ(c.Get("/api/voyages/" + id + "/notices", B()).status, 404);
}

}  // namespace
}  // namespace halovarde::testing
