// The crew relay at its confirmed instant, the return voyage created once, and the voyage report.
#include "core/clock.h"
#include "journal_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

using RelayReturnReport = JournalTest;

TEST_F(RelayReturnReport, CrewRelayIsRecordedAtItsConfirmationAndNamesTheCaptain) {
  std::string v = RunningVoyage("2026-12-18T06:00:00.000Z");
  std::string relief_user = "7d1c2f0a-0000-4000-8000-00000000beef";
  // A second user of the same organisation, so that the captain check after the loop can tell the
  // relief from the user behind the fixture's own token.
  std::string relief = svc.TokenFor(org_a, kJournalRights, relief_user);

  struct Case {
    std::string label;
    json::object body;
    int status;
    std::string at;  // "" = within the request's time
  };
  // The cases share one running voyage and run in order. A null "at" and an absent one both mean
  // the present instant; a future or unreadable one is refused with 422.
  const std::vector<Case> cases = {
      {"confirmed offline, replayed later", {{"at", "2026-12-18T10:15:00Z"}}, 201, "2026-12-18T10:15:00.000Z"},
      {"now", {{"at", nullptr}}, 201, ""},
      {"no body member", {}, 201, ""},
      {"in the future", {{"at", "2099-01-01T00:00:00Z"}}, 422, ""},
      {"unreadable", {{"at", "demain"}}, 422, ""},
  };
  for (const auto& k : cases) {
    // Taken before the request, so an event stamped by the service during it cannot be earlier.
    std::string before = NowIso();
    auto res = Action(v, "crew-change", k.body, relief);
    ASSERT_EQ(res.status, k.status) << k.label << ": " << res.body;
    // A refusal carries no event to inspect.
    if (k.status != 201) continue;
    auto e = res.Json().as_object();
    EXPECT_EQ(Str(e.at("event_type")), "crew_change") << k.label;
    if (!k.at.empty()) {
      EXPECT_EQ(Str(e.at("event_at")), k.at) << k.label;
    } else {
      // Compares strings: ISO instants of one fixed-width UTC format sort in time order.
      EXPECT_GE(Str(e.at("event_at")), before) << k.label;
    }
  }
  // Read after the two refused cases, which must not have undone the relay.
  EXPECT_EQ(Str(Get("/api/voyages/" + v).at("captain_user_id")), relief_user);
  // Through the event call the relay is refused; on a planned voyage there is no relay.
  EXPECT_EQ(c.PostJson("/api/voyages/" + v + "/events", {{"eventType", "crew_change"}, {"eventAt", NowIso()}}, A()).status, 422);
  // NewVoyage leaves the voyage planned, so the refusal is a state conflict (409) and not a
  // validation error (422).
  EXPECT_EQ(Action(NewVoyage(), "crew-change").status, 409);
  EXPECT_EQ(Action(v, "crew-change", {}, b).status, 404);
}

TEST_F(RelayReturnReport, ReturnVoyageIsCreatedOnceWithThePortsSwapped) {
  // The cargo is set so that a null cargo_type on the ballast return shows it was not copied. The
  // planned arrival is set because it becomes the return's planned departure.
  std::string v = NewVoyage({{"cargoType", "Blé"}, {"cargoTonnagePlanned", 1200}, {"arrivalPlannedAt", "2026-12-20T10:00:00Z"}});
  // An empty key sends no Idempotency-Key header at all. A() returns a fresh copy, so the header
  // added here does not leak into other requests.
  auto send = [&](const std::string& key) {
    Headers h = A();
    if (!key.empty()) h.emplace_back("Idempotency-Key", key);
    return c.PostJson("/api/voyages/" + v + "/create-return", {{"isBallast", true}, {"groupInMission", false}}, h);
  };
  auto first = send("retour-1");
  ASSERT_EQ(first.status, 201) << first.body;
  auto r = first.Json().as_object();
  EXPECT_EQ(Str(r.at("departure_port")), "Rouen");
  EXPECT_EQ(Str(r.at("arrival_port")), "Gennevilliers");
  EXPECT_EQ(Str(r.at("status")), "planned");
  EXPECT_EQ(r.at("is_ballast"), true);
  EXPECT_TRUE(r.at("cargo_type").is_null());
  EXPECT_EQ(Str(r.at("departure_planned_at")), "2026-12-20T10:00:00.000Z");
  EXPECT_EQ(Str(r.at("return_of_id")), v);

  // The same key replays the answer; another key (or none) still finds the one return.
  for (const std::string& key : {std::string("retour-1"), std::string("retour-2"), std::string()}) {
    // The status may be 200 or 201; what must hold is that the id is the first return's.
    auto again = send(key);
    EXPECT_LT(again.status, 300) << key << ": " << again.body;
    EXPECT_EQ(Str(again.Json().at("id")), Str(r.at("id"))) << key;
  }
  // Counts in the list as well, since a duplicate return could exist even if each answer named the
  // first one. Each match adds 1.
  int returns = 0;
  auto list = Get("/api/voyages");
  for (const auto& item : list.at("data").as_array()) returns += Str(item.at("return_of_id")) == v;
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(c.PostJson("/api/voyages/" + v + "/create-return", {{"isBallast", true}}, B()).status, 404);
}

// Checks the envelope of the report (type, leading bytes, file name) and not its contents; the
// incident only gives the voyage a journal entry beyond its start.
TEST_F(RelayReturnReport, ReportIsAPdfOfTheCallersVoyage) {
  std::string v = RunningVoyage("2026-12-18T06:00:00.000Z");
  ASSERT_EQ(c.PostJson("/api/voyages/" + v + "/events",
                       {{"eventType", "incident"}, {"eventAt", "2026-12-18T07:00:00Z"}, {"incidentType", "Avarie moteur"}}, A())
                .status,
            201);
  auto res = c.Get("/api/voyages/" + v + "/report-pdf", A());
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Header("content-type"), "application/pdf");
  // A PDF file begins with these five bytes, so an error page sent with the PDF content type would
  // fail here.
  EXPECT_EQ(res.body.substr(0, 5), "%PDF-");
  // The file name carries the voyage's reference; the fixture's counter is left out of the match
  // so the test does not depend on its value.
  EXPECT_NE(res.Header("content-disposition").find("rapport-voyage-V-J-"), std::string::npos);
  EXPECT_EQ(c.Get("/api/voyages/" + v + "/report-pdf", B()).status, 404);
}

}  // namespace
}  // namespace halovarde::testing
