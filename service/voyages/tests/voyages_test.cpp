// Voyages over HTTP: the status machine with its permissions, one running voyage per boat, the
// start and end readings, the list with its month rule, frozen fields, duplicate and discard,
// creation under an Idempotency-Key, and tenancy.
#include <chrono>
#include <limits>
#include <thread>

#include <iostream>
#include <sstream>

#include "core/clock.h"
#include "demo/seed.h"
#include "voyage_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

using Voyages = VoyageTest;

// Sends requests to the voyage endpoints and checks the HTTP status, the error code and details,
// and often the voyage read back afterwards, so that a refusal is also shown to have changed
// nothing. The fixture starts each test with an empty voyage list, which is why totals can be
// compared with exact numbers. Where a test needs a state that these requests do not produce, such
// as a charterer's name or an unusual stored value, it writes the row through the database and
// then goes on over HTTP. Later steps in a test often build on earlier ones, so their order
// matters.
TEST_F(Voyages, StatusMachineFollowsItsTableWithPermissions) {
  struct Case {
    std::string from, action;
    std::string permission;  // held by the caller besides voyage:view ("" none)
    int status;
    std::string code;
    std::string to;
  };
  // The 403 rows hold the right of another action, while the 409 rows hold the right one, which
  // separates a missing permission from a forbidden transition. Start and cancel succeed with 204;
  // end succeeds with 200 because it answers with a body.
  const std::vector<Case> cases = {
      {"planned", "start", "voyage:start", 204, "", "in_progress"},
      {"planned", "start", "voyage:end", 403, "FORBIDDEN", "planned"},
      {"planned", "end", "voyage:end", 409, "VOYAGE_INVALID_STATUS", "planned"},
      {"planned", "cancel", "voyage:cancel", 204, "", "cancelled"},
      {"planned", "cancel", "voyage:start", 403, "FORBIDDEN", "planned"},
      {"in_progress", "start", "voyage:start", 409, "VOYAGE_INVALID_STATUS", "in_progress"},
      {"in_progress", "end", "voyage:end", 200, "", "completed"},
      {"in_progress", "end", "voyage:start", 403, "FORBIDDEN", "in_progress"},
      {"in_progress", "cancel", "voyage:cancel", 409, "VOYAGE_INVALID_STATUS", "in_progress"},
      {"completed", "start", "voyage:start", 409, "VOYAGE_INVALID_STATUS", "completed"},
      {"completed", "end", "voyage:end", 409, "VOYAGE_INVALID_STATUS", "completed"},
      {"completed", "cancel", "voyage:cancel", 409, "VOYAGE_INVALID_STATUS", "completed"},
      {"cancelled", "start", "voyage:start", 409, "VOYAGE_INVALID_STATUS", "cancelled"},
      {"cancelled", "end", "voyage:end", 409, "VOYAGE_INVALID_STATUS", "cancelled"},
      {"cancelled", "cancel", "voyage:cancel", 409, "VOYAGE_INVALID_STATUS", "cancelled"},
  };
  for (const auto& k : cases) {
    std::string label = k.from + " --" + k.action + " (" + k.permission + ")";
    // Each case on its own boat, so in-progress voyages do not meet.
    std::string case_boat = CreateBoat(a, "Bateau " + std::to_string(counter_));
    // Creating the voyage raises counter_, so the next case's boat gets another name.
    std::string id = Str(CreateVoyage({}, case_boat)["id"]);
    // The starting status is reached through the actions themselves, with the fixture's full
    // rights. A completed voyage has to be started first, since a planned one cannot be ended.
    if (k.from == "in_progress" || k.from == "completed") ASSERT_EQ(Action(id, "start").status, 204) << label;
    if (k.from == "completed") ASSERT_EQ(Action(id, "end").status, 200) << label;
    if (k.from == "cancelled") ASSERT_EQ(Action(id, "cancel", {{"reason", "Annulé via UI"}}).status, 204) << label;

    // The action under test runs with voyage:view and one other right, unlike the preparation
    // above.
    std::string token = svc.TokenFor(org_a, {"voyage:view", k.permission});
    auto res = Action(id, k.action, {}, token);
    EXPECT_EQ(res.status, k.status) << label << ": " << res.body;
    EXPECT_EQ(ErrorCode(res), k.code) << label;
    if (k.code == "VOYAGE_INVALID_STATUS") EXPECT_EQ(Str(res.Json().at("error").at("details").at("status")), k.from);
    // Read back after refusals too: in those rows `to` equals `from`, so a refused action that
    // still changed the status would fail here.
    auto v = GetVoyage(id);
    EXPECT_EQ(Str(v.at("status")), k.to) << label;
    if (k.to == "in_progress") EXPECT_FALSE(v.at("departure_actual_at").is_null()) << label;
    if (k.to == "completed") {
      EXPECT_FALSE(v.at("arrival_actual_at").is_null()) << label;
      // Rows that began as completed also end as completed, but their answer is a 409 without
      // maintenance_due; the check on the status keeps them out.
      if (k.status == 200) EXPECT_EQ(res.Json().at("maintenance_due"), json::array()) << label;
    }
    // Limited to the row where this call did the cancelling, without a reason. The voyages
    // cancelled during preparation carry "Annulé via UI".
    if (k.to == "cancelled" && k.from == "planned") EXPECT_EQ(Str(v.at("cancel_reason")), "") << label;
  }
}

// The limit applies to one boat, not to the organisation, and lasts until the running voyage ends:
// the second voyage's start is refused, then passes unchanged once the first is completed.
TEST_F(Voyages, ABoatRunsOneVoyageAtATime) {
  auto first = CreateVoyage();
  auto second = CreateVoyage();
  std::string other_boat = CreateBoat(a, "Le Second");
  auto elsewhere = CreateVoyage({}, other_boat);
  ASSERT_EQ(Action(Str(first["id"]), "start").status, 204);

  auto refused = Action(Str(second["id"]), "start");
  ASSERT_EQ(refused.status, 409) << refused.body;
  auto err = refused.Json().at("error");
  EXPECT_EQ(Str(err.at("code")), "VOYAGE_ALREADY_IN_PROGRESS");
  // The reference is that of the voyage in the way, not of the one refused, so the user knows
  // which one to end.
  EXPECT_EQ(Str(err.at("details").at("reference")), Str(first["reference"]));
  EXPECT_EQ(Str(err.at("message")), "Le voyage " + Str(first["reference"]) +
                                        " est déjà en cours sur ce bateau. Terminez-le avant d'en démarrer un autre.");
  EXPECT_EQ(Str(GetVoyage(Str(second["id"])).at("status")), "planned");
  EXPECT_EQ(Action(Str(elsewhere["id"]), "start").status, 204);  // another boat is free

  ASSERT_EQ(Action(Str(first["id"]), "end").status, 200);
  EXPECT_EQ(Action(Str(second["id"]), "start").status, 204);
}

// Checks that looking for a running voyage and starting the new one cannot interleave between
// requests. If two requests could both see the boat as free, two starts would answer 204.
TEST_F(Voyages, SimultaneousStartsOnOneBoatLetExactlyOneThrough) {
  // Several rounds give an unlucky interleaving more chances to show; each has a new boat, since
  // the previous one is left with a running voyage.
  for (int round = 0; round < 3; ++round) {
    std::string round_boat = CreateBoat(a, "Bateau " + std::to_string(round));
    std::vector<std::string> ids;
    // The voyages exist before any thread begins, so the starts alone compete.
    for (int i = 0; i < 4; ++i) ids.push_back(Str(CreateVoyage({}, round_boat)["id"]));
    // Sized beforehand so that each thread writes its own element without a lock and the vector
    // never reallocates. The threads capture i by value because the loop goes on changing it.
    std::vector<int> statuses(ids.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i)
      threads.emplace_back([&, i] { statuses[i] = Action(ids[i], "start").status; });
    // The statuses may be read once every thread has been joined.
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 204), 1) << "round " << round;
    // The losers must get a proper 409; a server error or a timeout would leave this count below
    // three.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 3) << "round " << round;
  }
}

// Follows one voyage through its readings: refused starts, a start confirmed in the past, a
// counter read on the way, refused ends, then the end. Each step relies on the hours left by the
// one before: 1000, 1010, 1012.5 and 1018.2 for the main engine.
TEST_F(Voyages, StartAndEndKeepTheReadingsAtTheConfirmedInstant) {
  // Counters read three hours ago, before the catch-up instant below.
  auto earlier = FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - 3h));
  // The -1 creates the engines without an initial reading, so the 1000 h and 400 h posted below
  // are their first known hours.
  std::string main_engine = CreateEngine(boat, "Moteur principal", true, -1);
  std::string side_engine = CreateEngine(boat, "Moteur bâbord", false, -1);
  for (auto [engine, hours] : {std::pair{main_engine, 1000}, {side_engine, 400}})
    ASSERT_EQ(c.PostJson("/api/engines/" + engine + "/readings", {{"hours", hours}, {"recorded_at", earlier}}, A()).status, 201);
  std::string id = NewVoyage();
  // Confirmed two hours ago, sent later (a queued start): the instant confirmed is kept.
  std::string confirmed = FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now() - 2h));

  // Readings below the engines' counters, negative or unreadable are refused.
  struct Bad {
    json::object body;
    std::string field;
  };
  // Each body has one fault, and the error must sit under the key the form can show. 999 is below
  // the main counter's 1000, and "399,5" is read as 399.5, below 400, and reported under that
  // engine's id. An unknown engine is reported under engineReadings itself. An instant two minutes
  // ahead of the clock is refused as well.
  for (const auto& k : std::vector<Bad>{
           {{{"engineHoursStart", 999}}, "engineHoursStart"},
           {{{"engineReadings", json::array{{{"boat_engine_id", side_engine}, {"hours", "399,5"}}}}}, "engineReadings." + side_engine},
           {{{"fuelTankLevelLiters", -5}}, "fuelTankLevelLiters"},
           {{{"fuelTankLevelLiters", "beaucoup"}}, "fuelTankLevelLiters"},
           {{{"engineReadings", json::array{{{"boat_engine_id", "inconnu"}, {"hours", 1}}}}}, "engineReadings"},
           {{{"actualAt", FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now() + 2min))}},
            "actualAt"},
       }) {
    auto res = Action(id, "start", k.body);
    ASSERT_EQ(res.status, 422) << json::serialize(k.body) << " → " << res.body;
    EXPECT_TRUE(res.Json().at("error").at("details").as_object().contains(k.field)) << res.body;
  }
  // None of the six refusals above may have started the voyage; the valid start that follows needs
  // it still planned.
  EXPECT_EQ(Str(GetVoyage(id).at("status")), "planned");

  // Hours and litres may arrive as numbers or as text with a decimal comma, mixed in one body. The
  // main engine's hours come in engineHoursStart, the other engine's in engineReadings.
  auto start = Action(id, "start",
                      {{"fuelTankLevelLiters", "1200,5"},
                       {"engineHoursStart", 1010},
                       {"engineReadings", json::array{{{"boat_engine_id", side_engine}, {"hours", "410,5"}}}},
                       {"actualAt", confirmed}});
  ASSERT_EQ(start.status, 204) << start.body;
  auto v = GetVoyage(id);
  EXPECT_EQ(Str(v.at("departure_actual_at")), confirmed);
  EXPECT_EQ(Num(v.at("fuel_tank_level_start_liters")), 1200.5);
  EXPECT_EQ(Num(v.at("engine_hours_start")), 1010);
  // The engines' counters moved: the main one from the main hours, the other from its reading.
  auto engines = c.Get("/api/boats/" + boat + "/engines", A()).Json().at("data").as_array();
  for (const auto& e : engines) {
    // 1010 comes from engineHoursStart and 410.5 from the text "410,5", so both ways of sending
    // hours reach the engines' own counters.
    double expected = Str(e.at("id")) == main_engine ? 1010 : 410.5;
    EXPECT_EQ(Num(e.at("last_reading").at("hours")), expected) << json::serialize(e);
  }
  auto last = c.Get("/api/boats/" + boat + "/last-readings", A()).Json();
  EXPECT_EQ(Num(last.at("fuel_tank_level_liters")), 1200.5);
  EXPECT_EQ(Num(last.at("engine_hours")), 1010);
  EXPECT_EQ(Str(last.at("source").at("reference")), Str(v.at("reference")));
  // The running voyage of the boat is the one started; none once it has ended (below).
  auto active = c.Get("/api/voyages/active?boatId=" + boat, A()).Json();
  EXPECT_EQ(Str(active.at("voyage").at("id")), id);
  EXPECT_EQ(Str(active.at("voyage").at("reference")), Str(v.at("reference")));
  // A counter read on the way is the hours offered next, not the start's: the next check runs against it.
  ASSERT_EQ(c.PostJson("/api/engines/" + main_engine + "/readings", {{"hours", 1012.5}}, A()).status, 201);
  last = c.Get("/api/boats/" + boat + "/last-readings", A()).Json();
  EXPECT_EQ(Num(last.at("engine_hours")), 1012.5);
  // The fuel level stays that of the start, because the reading on the way concerned the engine
  // alone: each quantity keeps its own latest value.
  EXPECT_EQ(Num(last.at("fuel_tank_level_liters")), 1200.5);

  // End: hours below the start, or an arrival before the departure, are refused.
  auto low = Action(id, "end", {{"engineHoursEnd", 1009.9}});
  ASSERT_EQ(low.status, 422) << low.body;
  // The message quotes the 1010 h of the start, not the later counter of 1012.5 h, and writes
  // 1009.9 with a decimal comma.
  EXPECT_EQ(Str(low.Json().at("error").at("details").at("engineHoursEnd").at(0)),
            "Les heures moteur d'arrêt (1009,9 h) doivent être ≥ aux heures de démarrage (1010 h).");
  // One minute before the confirmed departure, which lies two hours back: the arrival is compared
  // with the departure kept from the phone, not with the time the start was received.
  auto before = Action(id, "end", {{"actualAt", FormatIso(*ParseIso(confirmed) - 1min)}});
  EXPECT_EQ(before.status, 422) << before.body;

  // A null actualAt is accepted like a field that was not sent. The hours lie above both the start
  // and the counter read on the way.
  auto end = Action(id, "end", {{"fuelTankLevelLiters", 800}, {"engineHoursEnd", "1018,2"}, {"actualAt", nullptr}});
  ASSERT_EQ(end.status, 200) << end.body;
  v = GetVoyage(id);
  EXPECT_EQ(Num(v.at("engine_hours_end")), 1018.2);
  EXPECT_EQ(Num(v.at("fuel_tank_level_end_liters")), 800);
  EXPECT_TRUE(c.Get("/api/voyages/active?boatId=" + boat, A()).Json().at("voyage").is_null());
  last = c.Get("/api/boats/" + boat + "/last-readings", A()).Json();
  EXPECT_EQ(Num(last.at("fuel_tank_level_liters")), 800);
  EXPECT_EQ(Num(last.at("engine_hours")), 1018.2);

  auto events = c.Get("/api/voyages/" + id + "/events", A()).Json().at("data").as_array();
  // The two refused ends and the counter read on the way leave no trace in the journal; the
  // start's event holds two engine readings, the main one and the side one.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Str(events[0].at("event_type")), "voyage_start");
  EXPECT_EQ(Str(events[0].at("event_at")), confirmed);
  EXPECT_EQ(events[0].at("engine_readings").as_array().size(), 2u);
  EXPECT_EQ(Str(events[1].at("event_type")), "voyage_end");
}

// Shows that the end action really consults the stored journal; the combinations of events are
// covered by the unit table of EndRefusal.
TEST_F(Voyages, EndIsRefusedWhileTheJournalShowsTheBoatInALock) {
  std::string id = NewVoyage();
  ASSERT_EQ(Action(id, "start").status, 204);
  {
    auto conn = svc.app().database().Acquire();
    // Written directly, after the start and without a matching lock_out, so the lock is still open
    // when the end is asked for. The block ends the connection's use before the next request.
    conn->Query("INSERT INTO voyage_events (id, organization_id, voyage_id, event_type, event_at, created_at) "
                "VALUES ('e1', ?, ?, 'lock_in', ?, ?)",
                {org_a, id, NowIso(), NowIso()});
  }
  auto res = Action(id, "end");
  ASSERT_EQ(res.status, 409) << res.body;
  EXPECT_EQ(Str(res.Json().at("error").at("message")), "Vous êtes dans une écluse. Saisissez « Sortie écluse » avant.");
}

TEST_F(Voyages, ListFiltersCountsAndNamesMonthsByTheClientsRule) {
  // 22:00 at +02:00 is 20:00 UTC, still in March, while the arrival is on 2 April. The voyage
  // therefore counts for April, and the March filter further down must find nothing.
  auto march = NewVoyage({{"departurePlannedAt", "2026-03-30T22:00:00+02:00"}, {"arrivalPlannedAt", "2026-04-02T08:00:00Z"}});
  auto may = NewVoyage({{"departurePlannedAt", "2026-05-03T08:00:00Z"}});
  auto cancelled = NewVoyage({{"departurePlannedAt", "2026-06-03T08:00:00Z"}});
  // Once cancelled, this voyage leaves the unfiltered list and its total, yet its month, 2026-06,
  // is still among the months offered.
  ASSERT_EQ(Action(cancelled, "cancel", {{"reason", "Annulé via UI"}}).status, 204);
  std::string other_boat = CreateBoat(a, "Autre");
  auto other = Str(CreateVoyage({{"departurePlannedAt", "2026-05-20T08:00:00Z"}}, other_boat)["id"]);

  auto all = c.Get("/api/voyages", A()).Json();
  EXPECT_EQ(Num(all.at("total")), 3);  // cancelled left out of "all"
  EXPECT_EQ(Str(all.at("data").at(0).at("id")), other);  // newest first
  // The month of a voyage is that of its arrival before its departure (as serialised, UTC).
  EXPECT_EQ(all.at("months"), (json::array{"2026-06", "2026-05", "2026-04"}));
  for (const auto& v : all.at("data").as_array())
    if (Str(v.at("id")) == march) EXPECT_EQ(Str(v.at("arrival_planned_at")).substr(0, 7), "2026-04");

  auto april = c.Get("/api/voyages?month=2026-04", A()).Json();
  ASSERT_EQ(Num(april.at("total")), 1);
  EXPECT_EQ(Str(april.at("data").at(0).at("id")), march);
  EXPECT_EQ(Num(c.Get("/api/voyages?month=2026-03", A()).Json().at("total")), 0);
  auto on_boat = c.Get("/api/voyages?boatId=" + other_boat, A()).Json();
  EXPECT_EQ(Num(on_boat.at("total")), 1);
  auto cancelled_only = c.Get("/api/voyages?status=cancelled", A()).Json();
  ASSERT_EQ(Num(cancelled_only.at("total")), 1);
  EXPECT_EQ(Str(cancelled_only.at("data").at(0).at("id")), cancelled);
  auto paged = c.Get("/api/voyages?pageSize=2", A()).Json();
  EXPECT_EQ(paged.at("data").as_array().size(), 2u);
  // The total counts the voyages that match, not those on the page: two rows are returned out of
  // three.
  EXPECT_EQ(Num(paged.at("total")), 3);
  // An unknown status is an error, not an empty list, so a misspelt filter is noticed.
  EXPECT_EQ(c.Get("/api/voyages?status=perdu", A()).status, 422);
  (void)may;
}

// The list is written row by row without building each answer first, with the boats' copies
// joined to the page: every row must read as the voyage's own answer, byte for byte, whatever the
// stored values hold, each with its own boat's name.
TEST_F(Voyages, TheListWritesEachVoyageAsItsOwnAnswerByteForByte) {
  // Fifty-three voyages, the first on the fixture's boat and the others each on a boat of their
  // own. Quotes and an accented letter in the boat names test the escaping, and different names on
  // one page reveal a name attached to the wrong row.
  std::vector<std::string> ids;
  for (int i = 0; i < 53; ++i)
    ids.push_back(Str(CreateVoyage({}, i == 0 ? boat : CreateBoat(a, "Bateau \"" + std::to_string(i) + "\" ü"))["id"]));
  for (const auto& id : ids) WaitItinerary(id);  // no row changes between the list and the items
  {
    // Values the API would refuse but a stored row may hold.
    auto conn = svc.app().database().Acquire();
    // Each value strains the writer in its own way: the text needs escapes for quotes, a backslash
    // and control characters; 9007199254740993 is 2^53 + 1, which a double cannot hold; the
    // smallest 64-bit integer has no positive counterpart, so negating it before writing would
    // overflow.
    conn->Query("UPDATE voyages SET notes = ?, cargo_tonnage_planned = ?, container_count = ?, "
                "vnf_toll_billed_eur_cents = ?, cargo_type = NULL WHERE id = ?",
                {"« quai » \\ \"x\"\n\t\u0002 — 川 🚢", 0.1, std::int64_t{9007199254740993},
                 std::numeric_limits<std::int64_t>::min(), ids[0]});
  }
  auto list = c.Get("/api/voyages?pageSize=100", A());
  ASSERT_EQ(list.status, 200) << list.body;
  // A page of 100 holds all 53 rows; checking it first keeps a short page from showing up as many
  // missing bodies.
  ASSERT_EQ(list.Json().at("data").as_array().size(), ids.size());
  for (const auto& id : ids) {
    auto item = c.Get("/api/voyages/" + id, A());
    ASSERT_EQ(item.status, 200) << item.body;
    // The search works on raw bytes, so a different key order, spacing or number format fails
    // here, where comparing parsed JSON would let it pass.
    EXPECT_NE(list.body.find(item.body), std::string::npos) << item.body;
  }
  // Fixed texts as well, because the list and the single answer could agree with each other and
  // both be wrong.
  for (const char* text : {R"("notes":"« quai » \\ \"x\"\n\t\u0002 — 川 🚢")", R"("cargo_tonnage_planned":1E-1)",
                           R"("container_count":9007199254740993)", R"("billed_eur_cents":-9223372036854775808)",
                           R"("cargo_type":null)", R"("boat_name":"Bateau \"52\" ü")", R"("boat_name":"Le Valeureux")"})
    EXPECT_NE(list.body.find(text), std::string::npos) << text;
}

TEST_F(Voyages, CreateValidatesAndPatchChangesOnlyWhatIsSent) {
  // Six faults in one body, boatId by its absence: the answer must list them together, so the form
  // can mark its fields in one go.
  auto bad = c.PostJson("/api/voyages",
                        {{"reference", "X"}, {"kind", "croisière"}, {"draughtActualM", 12}, {"crewCountActual", 300},
                         {"cargoHazardCones", 4}, {"airDraughtCm", -1}},
                        A());
  ASSERT_EQ(bad.status, 422) << bad.body;
  auto d = bad.Json().at("error").at("details").as_object();
  for (const char* f : {"boatId", "kind", "draughtActualM", "crewCountActual", "cargoHazardCones", "airDraughtCm"})
    EXPECT_TRUE(d.contains(f)) << f << " " << bad.body;
  // The boat exists but belongs to organisation B. Being a field of the body and not part of the
  // path, it gives a 422 rather than a 404.
  auto foreign_boat = c.PostJson("/api/voyages", {{"boatId", CreateBoat(b, "Chez B")}, {"reference", "X"}}, A());
  EXPECT_EQ(foreign_boat.status, 422) << foreign_boat.body;

  auto v = CreateVoyage({{"notes", "Quai 3"}, {"cargoType", "Blé"}, {"cargoTonnagePlanned", 650}});
  EXPECT_EQ(Str(v.at("boat_name")), "Le Valeureux");
  EXPECT_EQ(v.at("vnf_toll").at("carried_cargo"), true);
  auto dup_ref = c.PostJson("/api/voyages", {{"boatId", boat}, {"reference", v.at("reference")}}, A());
  EXPECT_EQ(ErrorCode(dup_ref), "VOYAGE_REFERENCE_TAKEN");
  EXPECT_EQ(Str(dup_ref.Json().at("error").at("details").at("field")), "reference");  // shown on the form's field

  // A null clears the field, a value replaces it and a key left out stays as it was, which is why
  // cargo_type still reads "Blé".
  auto patched = c.PatchJson("/api/voyages/" + Str(v["id"]), {{"notes", nullptr}, {"containerCount", 20}}, A());
  ASSERT_EQ(patched.status, 200) << patched.body;
  auto p = patched.Json();
  EXPECT_TRUE(p.at("notes").is_null());
  EXPECT_EQ(Num(p.at("container_count")), 20);
  EXPECT_EQ(Str(p.at("cargo_type")), "Blé");
  // The reference cannot be cleared: here null is invalid, not a deletion.
  EXPECT_EQ(c.PatchJson("/api/voyages/" + Str(v["id"]), {{"reference", nullptr}}, A()).status, 422);
}

TEST_F(Voyages, CreationUnderAnIdempotencyKeyHappensOnce) {
  Headers h = A();
  // Both requests carry the same key and the same body, as a client would resend after losing the
  // first answer.
  h.emplace_back("Idempotency-Key", "5a7f3c1e-0000-4000-8000-000000000001");
  json::object body = {{"boatId", boat}, {"reference", "V-26-0001"}, {"departurePort", "Rouen"}, {"arrivalPort", "Paris"}};
  auto first = c.PostJson("/api/voyages", body, h);
  auto again = c.PostJson("/api/voyages", body, h);
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(again.status, 201);
  // The same id shows that the first answer was given again. Handled as a new creation, the second
  // request would meet VOYAGE_REFERENCE_TAKEN, since the reference is the same.
  EXPECT_EQ(again.Json().at("id"), first.Json().at("id"));
  EXPECT_EQ(Num(c.Get("/api/voyages", A()).Json().at("total")), 1);
}

TEST_F(Voyages, FrozenFieldsOnceClosedOrFixedByACharterer) {
  std::string id = NewVoyage({{"draughtActualM", 2.1}, {"cargoType", "Sable"}});
  ASSERT_EQ(Action(id, "start").status, 204);
  ASSERT_EQ(Action(id, "end").status, 200);
  // The form sends the whole body: unchanged frozen values are accepted with the free changes.
  auto same = c.PatchJson("/api/voyages/" + id,
                          {{"boatId", boat}, {"departurePort", "Gennevilliers"}, {"arrivalPort", "Rouen"},
                           {"draughtActualM", 2.1}, {"cargoType", "Sable"}, {"notes", "Relu"}},
                          A());
  ASSERT_EQ(same.status, 200) << same.body;
  EXPECT_EQ(Str(same.Json().at("notes")), "Relu");
  struct Case {
    json::object body;
    std::string field;
  };
  // Each body changes one frozen field, so `fields` must name exactly that one. Clearing cargoType
  // counts as a change, and so does giving airDraughtCm a value it never had.
  for (const auto& k : std::vector<Case>{{{{"departurePort", "Le Havre"}}, "departurePort"},
                                         {{{"boatId", CreateBoat(a, "Autre")}}, "boatId"},
                                         {{{"draughtActualM", 2.4}}, "draughtActualM"},
                                         {{{"cargoType", nullptr}}, "cargoType"},
                                         {{{"airDraughtCm", 500}}, "airDraughtCm"}}) {
    auto res = c.PatchJson("/api/voyages/" + id, k.body, A());
    ASSERT_EQ(res.status, 409) << json::serialize(k.body) << " " << res.body;
    EXPECT_EQ(ErrorCode(res), "VOYAGE_FIELDS_FROZEN");
    EXPECT_EQ(res.Json().at("error").at("details").at("fields"), json::array{json::value(k.field)});
    EXPECT_EQ(Str(res.Json().at("error").at("details").at("reason")), "completed");  // the client's text for it
  }
  // The route is frozen along with the fields, so a completed voyage takes no new stop.
  EXPECT_EQ(c.PostJson("/api/voyages/" + id + "/stops", {{"stopType", "transit"}, {"port", "Vernon"}}, A()).status, 409);

  // A charterer's voyage: contract, boat, ports and cargo fixed; draught and dates free.
  std::string chartered = NewVoyage();
  {
    auto conn = svc.app().database().Acquire();
    // The charterer's name alone makes these fields fixed. The voyage is still planned, so the
    // 409s below cannot come from its status.
    conn->Query("UPDATE voyages SET charter_affreteur_name = 'Céréales du Bassin' WHERE id = ?", {chartered});
  }
  // The draught, refused above on the completed voyage, remains free here: the two reasons for
  // freezing cover different fields.
  EXPECT_EQ(c.PatchJson("/api/voyages/" + chartered, {{"draughtActualM", 2.3}}, A()).status, 200);
  EXPECT_EQ(c.PatchJson("/api/voyages/" + chartered, {{"transportContractId", "c-1"}}, A()).status, 409);
  EXPECT_EQ(c.PatchJson("/api/voyages/" + chartered, {{"arrivalPort", "Le Havre"}}, A()).status, 409);
}

TEST_F(Voyages, DuplicateCopiesThePlanAndOnlyAnUnsavedDuplicateIsDiscarded) {
  auto source = CreateVoyage({{"cargoType", "Blé"}, {"departurePlannedAt", "2026-05-03T08:00:00Z"}});
  std::string src = Str(source["id"]);
  ASSERT_EQ(c.PostJson("/api/voyages/" + src + "/stops", {{"id", "stop-src-1"}, {"stopType", "loading"}, {"port", "Vernon"}}, A()).status, 201);
  // Started so that the copy has something to leave behind: the duplicate must be planned again
  // and have no actual departure.
  ASSERT_EQ(Action(src, "start").status, 204);

  // Asking for the reference does not reserve it: the duplicate made next receives the same "-1".
  EXPECT_EQ(Str(c.Get("/api/voyages/next-reference?duplicate_of=" + src, A()).Json().at("reference")),
            Str(source["reference"]) + "-1");
  auto dup = Action(src, "duplicate");
  ASSERT_EQ(dup.status, 201) << dup.body;
  auto d = dup.Json();
  EXPECT_EQ(Str(d.at("status")), "planned");
  EXPECT_EQ(Str(d.at("reference")), Str(source["reference"]) + "-1");
  EXPECT_EQ(Str(d.at("cargo_type")), "Blé");
  EXPECT_TRUE(d.at("departure_actual_at").is_null());
  EXPECT_EQ(d.at("is_unsaved_duplicate"), true);
  auto stops = c.Get("/api/voyages/" + Str(d.at("id")) + "/stops", A()).Json().at("data").as_array();
  ASSERT_EQ(stops.size(), 1u);
  // The copied stop has its own id, so that changing or deleting it cannot touch the source's
  // stop.
  EXPECT_NE(Str(stops[0].at("id")), "stop-src-1");

  // Discard: refused for a saved voyage, for another organisation, and after a save.
  EXPECT_EQ(ErrorCode(Action(src, "discard")), "VOYAGE_NOT_DISCARDABLE");
  // Organisation B gets a 404 and the duplicate survives, since A can still discard it below.
  EXPECT_EQ(Action(Str(d.at("id")), "discard", {}, b).status, 404);
  auto kept = Action(src, "duplicate").Json();
  // Any accepted change, here a note, turns the duplicate into a saved voyage, and from then on it
  // can no longer be discarded.
  ASSERT_EQ(c.PatchJson("/api/voyages/" + Str(kept.at("id")), {{"notes", "gardé"}}, A()).status, 200);
  EXPECT_EQ(ErrorCode(Action(Str(kept.at("id")), "discard")), "VOYAGE_NOT_DISCARDABLE");
  EXPECT_EQ(Action(Str(d.at("id")), "discard").status, 204);
  // Discarding removes the voyage altogether, unlike a cancel, which keeps it readable.
  EXPECT_EQ(c.Get("/api/voyages/" + Str(d.at("id")), A()).status, 404);
  EXPECT_EQ(c.Get("/api/voyages/" + src, A()).status, 200);
}

TEST_F(Voyages, NextReferenceProposesAFreshOne) {
  // The two digits of the year come from the current date: "2026-05-04" gives "26".
  std::string year = NowIso().substr(2, 2);
  EXPECT_EQ(Str(c.Get("/api/voyages/next-reference", A()).Json().at("reference")), "V-" + year + "-0001");
  NewVoyage({{"reference", "V-" + year + "-0041"}});
  // The proposal follows the highest number in use, 41 giving 42, and does not fall back to the
  // unused 0001.
  EXPECT_EQ(Str(c.Get("/api/voyages/next-reference", A()).Json().at("reference")), "V-" + year + "-0042");
  EXPECT_EQ(c.Get("/api/voyages/next-reference?contract_id=inconnu", A()).status, 404);
}

TEST_F(Voyages, AnotherOrganisationsIdsAnswer404) {
  std::string id = NewVoyage();
  std::string stop = "stop-a-1";
  ASSERT_EQ(c.PostJson("/api/voyages/" + id + "/stops", {{"id", stop}, {"stopType", "transit"}, {"port", "Vernon"}}, A()).status, 201);
  // The reads nested under the voyage and the boat must each check the owner themselves; guarding
  // the voyage alone would leave its stops or events open to B.
  for (const std::string& path : {"/api/voyages/" + id, "/api/voyages/" + id + "/stops", "/api/voyages/" + id + "/events",
                                  "/api/voyages/" + id + "/planned-locks", "/api/voyages/" + id + "/hydrometeo",
                                  "/api/voyages/" + id + "/lock-hours", "/api/boats/" + boat + "/last-readings"})
    EXPECT_EQ(c.Get(path, B()).status, 404) << path;
  EXPECT_EQ(c.PatchJson("/api/voyages/" + id, {{"notes", "x"}}, B()).status, 404);
  // B holds the rights for these actions, so the 404 comes from the voyage's owner and says no
  // more than an unknown id would.
  for (const char* action : {"start", "end", "cancel", "duplicate", "discard"})
    EXPECT_EQ(Action(id, action, {}, b).status, 404) << action;
  EXPECT_EQ(c.PatchJson("/api/voyages/" + id + "/stops/" + stop, {{"notes", "x"}}, B()).status, 404);
  EXPECT_EQ(c.Send("DELETE", "/api/voyages/" + id + "/stops/" + stop, "", B()).status, 404);
  // The body is the valid order for this voyage, so the 404 cannot be due to its contents.
  EXPECT_EQ(c.Send("PUT", "/api/voyages/" + id + "/stops/reorder", R"({"stopIds":["stop-a-1"]})", B()).status, 404);
  EXPECT_EQ(c.PostJson("/api/voyages/" + id + "/planned-locks/recalculate", json::object{}, B()).status, 404);
  // The list has no id to refuse; it simply leaves out the other organisation's voyages.
  EXPECT_EQ(Num(c.Get("/api/voyages", B()).Json().at("total")), 0);
  EXPECT_EQ(Str(GetVoyage(id).at("status")), "planned");
}

TEST_F(Voyages, DemoFleetHasPastRunningAndPlannedVoyagesWithItineraries) {
  std::istringstream in("mot de passe de démo\n");
  // The seeding reads a password from standard input, so std::cin is pointed at a prepared text
  // for the length of the call.
  auto* previous = std::cin.rdbuf(in.rdbuf());
  ::testing::internal::CaptureStdout();
  int rc = demo::SeedDemo(svc.app().database(), svc.app().modules(), {"--password-stdin"});
  ::testing::internal::GetCapturedStdout();
  // Restored before the ASSERT, which may leave the test early: `in` is local, and std::cin would
  // otherwise keep a buffer that no longer exists.
  std::cin.rdbuf(previous);
  ASSERT_EQ(rc, 0);
  auto owner = svc.Auth(svc.TokenFor(demo::kShipownerId, kVoyageRights));
  auto all = c.Get("/api/voyages?pageSize=100", owner).Json();
  auto cancelled = c.Get("/api/voyages?status=cancelled", owner).Json();
  EXPECT_EQ(Num(cancelled.at("total")), 1);
  EXPECT_GE(all.at("months").as_array().size(), 2u);
  std::map<std::string, int> by_status;
  std::string running, planned_same_boat, running_boat;
  for (const auto& v : all.at("data").as_array()) {
    ++by_status[Str(v.at("status"))];
    if (Str(v.at("status")) == "in_progress") {
      running = Str(v.at("reference"));
      running_boat = Str(v.at("boat_id"));
      EXPECT_FALSE(v.at("fuel_tank_level_start_liters").is_null());
    }
    // Voyages of kind "day" are not asked for an itinerary.
    if (Str(v.at("kind")) == "day") continue;
    auto planned = c.Get("/api/voyages/" + Str(v.at("id")) + "/planned-locks", owner).Json();
    // Read at once, without WaitItinerary: the seeding must leave the itineraries settled.
    EXPECT_EQ(Str(planned.at("itinerary").at("status")), "ready") << Str(v.at("reference"));
    EXPECT_FALSE(planned.at("data").as_array().empty()) << Str(v.at("reference"));
  }
  EXPECT_EQ(by_status["completed"], 2);
  // Each completed voyage calibrates its boat's consumption, as an end does.
  for (const auto& v : all.at("data").as_array()) {
    if (Str(v.at("status")) != "completed") continue;
    auto profile = c.Get("/api/boats/" + Str(v.at("boat_id")) + "/consumption-profile", owner).Json();
    auto recent = profile.at("recent_voyages").as_array();
    // One recent voyage per profile, and its own reference in it, also means that the two
    // completed voyages belong to different boats.
    ASSERT_EQ(recent.size(), 1u) << Str(v.at("reference"));
    EXPECT_EQ(Str(recent[0].at("reference")), Str(v.at("reference")));
    EXPECT_GT(Num(recent[0].at("actual_liters")), 0) << Str(v.at("reference"));
    EXPECT_EQ(Num(profile.at("calibration").at("voyages_used")), 1) << Str(v.at("reference"));
  }
  EXPECT_EQ(by_status["in_progress"], 1);
  EXPECT_GE(by_status["planned"], 2);
  for (const auto& v : all.at("data").as_array())
    if (Str(v.at("status")) == "planned" && Str(v.at("boat_id")) == running_boat) planned_same_boat = Str(v.at("id"));
  // The demo needs a planned voyage on the boat already under way, or the refusal below could not
  // be shown. It is looked for in a second pass because running_boat is known only once the first
  // loop has gone through the list.
  ASSERT_FALSE(planned_same_boat.empty());
  auto refused = c.PostJson("/api/voyages/" + planned_same_boat + "/start", json::object{}, owner);
  EXPECT_EQ(ErrorCode(refused), "VOYAGE_ALREADY_IN_PROGRESS");
  EXPECT_EQ(Str(refused.Json().at("error").at("details").at("reference")), running);
}

}  // namespace
}  // namespace halovarde::testing
