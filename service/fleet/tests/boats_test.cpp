// The Boat record over HTTP: validations, normalisations, barges, soft deletion, identity
// conflicts, permissions, tenancy and live events.
#include <chrono>

#include "fleet_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

using BoatRecord = FleetTest;

// Runs a table of bad bodies through creation and checks the status, the field blamed and the
// exact French message, then makes sure nothing was stored.
TEST_F(BoatRecord, RefusesInvalidFieldsWithAMessagePerField) {
  // One refused request: the body to post, the key expected in the error details and the message
  // expected first under it.
  struct Case {
    json::object body;
    std::string field;
    std::string message;
  };
  // Numeric cases sit just outside the limits: 1899 and 2101 around 1900 to 2100, -1 and 5001
  // around 0 to 5000. Codes fail by length or by content: "F1" has the right length but a digit,
  // while "FRA" gets the length message. Some rules involve two fields, such as a raised height of
  // 500 below a lowered height of 600.
  const std::vector<Case> cases = {
      {{{"name", nullptr}}, "name", "Ce champ est obligatoire."},
      {{{"name", "  "}}, "name", "Ce champ est obligatoire."},
      {{{"eni", "1234567"}}, "eni", "Doit comporter 8 chiffres."},
      {{{"eni", "1234567a"}}, "eni", "Doit comporter 8 chiffres."},
      {{{"mmsi", "2269999990"}}, "mmsi", "Doit comporter 9 chiffres."},
      {{{"boat_type", "yacht"}}, "boat_type", "Valeur non autorisée."},
      {{{"status", "sunk"}}, "status", "Valeur non autorisée."},
      {{{"fuel_type", "coal"}}, "fuel_type", "Valeur non autorisée."},
      {{{"construction_year", 1899}}, "construction_year", "Doit être au moins 1900."},
      {{{"construction_year", 2101}}, "construction_year", "Doit être au plus 2100."},
      {{{"construction_year", 1990.5}}, "construction_year", "Doit être un nombre entier."},
      {{{"height_above_keel_cm", 5001}}, "height_above_keel_cm", "Doit être au plus 5000."},
      {{{"height_above_keel_cm", -1}}, "height_above_keel_cm", "Doit être au moins 0."},
      {{{"flag_country_code", "F1"}}, "flag_country_code", "Code pays à deux lettres majuscules (ex. FR)."},
      {{{"flag_country_code", "FRA"}}, "flag_country_code", "Ne doit pas dépasser 2 caractères."},
      {{{"euris_position_fallback", true}}, "euris_position_fallback", "Le suivi par EuRIS nécessite un MMSI."},
      {{{"licensee_attribution_date", "2024-13-01"}}, "licensee_attribution_date", "Date invalide (AAAA-MM-JJ)."},
      {{{"cargo_capacity_table", "beaucoup"}}, "cargo_capacity_table", "Doit être une liste de lignes."},
      {{{"cargo_capacity_table", json::array{{{"tirant_eau_m", 2.5}, {"vrac_t", -3}}}}},
       "cargo_capacity_table", "Les tonnages doivent être des nombres positifs."},
      {{{"wheelhouse_retractable", true}, {"height_above_keel_cm", 600}, {"height_above_keel_raised_cm", 500}},
       "height_above_keel_raised_cm",
       "La hauteur timonerie levée ne peut être inférieure à la hauteur timonerie baissée."},
      {{{"ai_analysis_id", "00000000-0000-4000-8000-00000000dead"}}, "ai_analysis_id", "Référence introuvable."},
      {{{"colour", "bleu"}}, "colour", "Champ inconnu."},
      {{{"inland_vessel_type", 8011}}, "inland_vessel_type", "Type ERI inconnu."},
      {{{"inland_vessel_type", 80.5}}, "inland_vessel_type", "Doit être un nombre entier."},
  };
  for (const auto& k : cases) {
    json::object body = k.body;
    // Adds a valid name so that the tested field is the only fault. Checking for the key, not its
    // value, leaves the null and blank name cases untouched.
    if (!body.contains("name")) body["name"] = "Le Valeureux";
    auto res = c.PostJson("/api/boats", body, A());
    ASSERT_EQ(res.status, 422) << json::serialize(body) << " → " << res.body;
    auto details = res.Json().at("error").at("details").as_object();
    // Fatal, because the next line indexes the field. Details map each field to a list of
    // messages, of which the first is compared.
    ASSERT_TRUE(details.contains(k.field)) << json::serialize(body) << " → " << res.body;
    EXPECT_EQ(details.at(k.field).at(0).as_string(), k.message) << json::serialize(body);
  }
  // No refused body may leave a row behind; barges are included so that the count covers them too.
  EXPECT_EQ(Num(GetJson("/api/boats?include_barges=true").at("total")), 0);
}

TEST_F(BoatRecord, NormalisesWhatTheFormSends) {
  // Sends what a form might: an empty code, a lower-case country, too many decimals, a raised
  // height without a retractable wheelhouse and a table with a useless row. All of it is accepted
  // and tidied, not refused.
  auto boat = Post("/api/boats", {{"name", "Le Valeureux"},
                                  {"eni", ""},
                                  {"flag_country_code", "be"},
                                  {"length_overall", 110.456},
                                  {"engine_power_hp", 800},
                                  {"inland_vessel_type", 8010},
                                  {"wheelhouse_retractable", false},
                                  {"height_above_keel_cm", 520},
                                  {"height_above_keel_raised_cm", 700},
                                  {"cargo_capacity_table", json::array{{{"tirant_eau_m", 0}, {"vrac_t", 100}},
                                                                      {{"tirant_eau_m", 2.5}, {"vrac_t", 1800}, {"x", 1}}}}});
  EXPECT_EQ(boat.at("flag_country_code"), "BE");
  // An empty string means no code and becomes null, so it does not trip the eight-digit rule.
  EXPECT_TRUE(boat.at("eni").is_null());
  // Lengths are rounded to two decimals: 110.456 becomes 110.46.
  EXPECT_EQ(boat.at("length_overall").as_double(), 110.46);
  // Type and status were not sent; these are the defaults.
  EXPECT_EQ(boat.at("boat_type"), "automoteur");
  EXPECT_EQ(boat.at("status"), "active");
  // Only meaningful with a retractable wheelhouse.
  EXPECT_TRUE(boat.at("height_above_keel_raised_cm").is_null());
  // The draught-0 row is dropped, unknown columns too.
  auto table = boat.at("cargo_capacity_table").as_array();
  // Of the two rows sent, the one with a draught of 2.5 remains, and the extra column x is removed
  // from it.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(Num(table[0].at("vrac_t")), 1800);
  EXPECT_FALSE(table[0].as_object().contains("x"));
  std::string id(boat.at("id").as_string());

  // Power is kept in the unit last given; an empty table is null; a null flag falls back to FR.
  auto patched = c.PatchJson("/api/boats/" + id,
                             {{"engine_power_kw", 600}, {"cargo_capacity_table", json::array{{{"tirant_eau_m", 0}}}},
                              {"flag_country_code", nullptr}},
                             A()).Json();
  // The boat was created with 800 hp; giving kilowatts clears the horsepower so the two cannot
  // disagree.
  EXPECT_TRUE(patched.at("engine_power_hp").is_null());
  EXPECT_EQ(Num(patched.at("engine_power_kw")), 600);
  // The only row has a draught of 0 and is dropped, which leaves an empty table, stored as null.
  EXPECT_TRUE(patched.at("cargo_capacity_table").is_null());
  EXPECT_EQ(patched.at("flag_country_code"), "FR");
  // A field absent from the patch keeps its value, unlike one sent as null.
  EXPECT_EQ(patched.at("name"), "Le Valeureux");
}

TEST_F(BoatRecord, BargesCarryNoTransponderEngineOrFuelAndStayOutOfTheDefaultList) {
  std::string boat = CreateBoat({{"name", "Automoteur"}, {"mmsi", "226000001"}});
  // Fields a barge cannot have are dropped silently and the creation still succeeds; the ENI is
  // kept, since a barge has one.
  auto barge = Post("/api/boats", {{"name", "Barge 1"},
                                   {"boat_type", "barge"},
                                   {"mmsi", "226000002"},
                                   {"engine_brand", "Volvo"},
                                   {"fuel_type", "gazole"},
                                   {"eni", "01234567"}});
  EXPECT_TRUE(barge.at("mmsi").is_null());
  EXPECT_TRUE(barge.at("engine_brand").is_null());
  EXPECT_TRUE(barge.at("fuel_type").is_null());
  EXPECT_EQ(barge.at("eni"), "01234567");
  // Turning a boat into a barge clears those fields too.
  auto turned = c.PatchJson("/api/boats/" + boat, {{"boat_type", "barge"}}, A()).Json();
  EXPECT_TRUE(turned.at("mmsi").is_null());

  // Both boats are barges by now, so the default list is empty and only include_barges shows them.
  EXPECT_EQ(Num(GetJson("/api/boats").at("total")), 0);
  auto all = GetJson("/api/boats?include_barges=true");
  EXPECT_EQ(Num(all.at("total")), 2);
  CreateBoat({{"name", "Pousseur"}, {"boat_type", "pousseur"}});
  auto boats = GetJson("/api/boats");
  // The pusher is the only one of the three outside the barge type. The check is fatal because the
  // next line reads the first row.
  ASSERT_EQ(boats.at("total"), 1);
  EXPECT_EQ(boats.at("data").at(0).at("name"), "Pousseur");
}

TEST_F(BoatRecord, DeletionIsSoftAndKeepsTheHistory) {
  std::string boat = CreateBoat({{"name", "Le Sillon"}, {"mmsi", "226000003"}});
  std::string engine = CreateEngine(boat, {{"label", "Moteur principal"}});
  // Gives the engine a reading, the history that has to survive the deletion checked further down.
  ASSERT_EQ(c.PostJson("/api/engines/" + engine + "/readings", {{"hours", 1200}}, A()).status, 201);
  EXPECT_EQ(Delete("/api/boats/" + boat), 204);
  EXPECT_EQ(c.Get("/api/boats/" + boat, A()).status, 404);
  // The engine itself was not deleted, but it becomes unreachable with its boat, both through the
  // boat's list and by its own id.
  EXPECT_EQ(c.Get("/api/boats/" + boat + "/engines", A()).status, 404);
  EXPECT_EQ(c.Get("/api/engines/" + engine, A()).status, 404);
  // A deleted boat counts as absent, so a second deletion answers 404 and not 204.
  EXPECT_EQ(Delete("/api/boats/" + boat), 404);
  // The API hides deleted boats, so the database is read directly to show that the row is only
  // marked and the reading is still there.
  auto conn = svc.app().database().Acquire();
  EXPECT_FALSE(conn->Query("SELECT deleted_at FROM boats WHERE id = ?", {boat}).rows[0]["deleted_at"].IsNull());
  EXPECT_EQ(conn->Query("SELECT COUNT(*) AS n FROM engine_readings WHERE engine_id = ?", {engine}).rows[0]["n"].AsInt(), 1);
  // A deleted boat no longer holds its codes.
  CreateBoat({{"name", "Le Sillon II"}, {"mmsi", "226000003"}});
}

// The list is written row by row without building each answer first; every row must read as
// the boat's own answer, byte for byte, whatever the stored values hold.
TEST_F(BoatRecord, TheListWritesEachBoatAsItsOwnAnswerByteForByte) {
  // The strings mix what a JSON writer must escape (quotes, backslash, tab, line breaks) with
  // multi-byte characters that must pass through unchanged.
  std::string tricky = CreateBoat({{"name", "Quai \"Nord\" \\ \t Écluse — 川 🚢"},
                                   {"description", "ligne 1\nligne 2\r</script>"},
                                   {"length_overall", 85.25},
                                   {"draft_max", 2.5},
                                   {"wheelhouse_retractable", true}});
  // Leaves nearly all fields unset, so the null and default values are compared too.
  std::string plain = CreateBoat({{"name", "Alpha"}});
  std::string broken = CreateBoat({{"name", "Bravo"}});
  {
    // Values the API would refuse but a stored row may hold.
    auto conn = svc.app().database().Acquire();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through floating point
    // would print ...992. The table has loose spacing and an escaped é, so it must be parsed and
    // written again, not copied. The port name ends in control characters that JSON requires to be
    // escaped.
    conn->Query("UPDATE boats SET construction_year = ?, deadweight_tonnage = ?, engine_power_kw = ?, "
                "cargo_capacity_table = ?, home_port = ? WHERE id = ?",
                {std::int64_t{9007199254740993}, 0.1, -1234567.125, " [ {\"tonnes\" : 1e3, \"x\": \"\\u00e9\"} ] ",
                 "Quai\u0001\u001f", tricky});
    // A stored table that is not valid JSON must read as null without breaking the rest of the
    // list.
    conn->Query("UPDATE boats SET cargo_capacity_table = ?, home_port = NULL WHERE id = ?", {"{not json", broken});
  }
  auto list = c.Get("/api/boats", A());
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.Json().at("data").as_array().size(), 3u);
  for (const auto& id : {tricky, plain, broken}) {
    auto item = c.Get("/api/boats/" + id, A());
    ASSERT_EQ(item.status, 200) << item.body;
    // The whole body of the single-boat answer must occur inside the list body, so a difference in
    // key order, spacing or number format fails.
    EXPECT_NE(list.body.find(item.body), std::string::npos) << item.body << "\nnot in\n" << list.body;
  }
  // Comparing the two answers would miss a mistake they share, so the exact text is also spelled
  // out: doubles in exponent form, the integer with all its digits, null for the broken table, and
  // the total closing the list.
  for (const char* text : {R"("construction_year":9007199254740993)", R"("deadweight_tonnage":1E-1)",
                           R"("engine_power_kw":-1.234567125E6)", R"("cargo_capacity_table":[{"tonnes":1E3,"x":"é"}])",
                           R"("name":"Quai \"Nord\" \\ \t Écluse — 川 🚢")", R"("home_port":"Quai\u0001\u001f")", R"("wheelhouse_retractable":true)",
                           R"("cargo_capacity_table":null)", R"("home_port":null)", R"(,"total":3})"})
    EXPECT_NE(list.body.find(text), std::string::npos) << text;
}

// Covers both kinds of conflict, inside the organisation and across organisations, and then how
// selling a boat releases its codes.
TEST_F(BoatRecord, AnMmsiOrEniNamesOneBoatAndAClaimRevealsNothingElse) {
  std::string mine = CreateBoat({{"name", "Mon Bateau"}, {"mmsi", "226000010"}, {"eni", "01234560"}});
  std::string theirs = CreateBoat({{"name", "Secret B"}, {"mmsi", "226000011"}, {"eni", "01234561"}}, b);

  // The clash is on the ENI alone. Since the other boat is in the caller's own fleet, the error
  // may name it and give its id.
  auto own = c.PostJson("/api/boats", {{"name", "Doublon"}, {"eni", "01234560"}}, A());
  ASSERT_EQ(own.status, 409) << own.body;
  auto own_err = own.Json().at("error");
  EXPECT_EQ(own_err.at("code"), "ALREADY_IN_ORG");
  EXPECT_EQ(own_err.at("details").at("field"), "eni");
  EXPECT_EQ(Str(own_err.at("details").at("boat_id")), mine);
  EXPECT_EQ(own_err.at("details").at("boat_name"), "Mon Bateau");

  // Each code on its own is enough to clash, so both are tried separately against the other
  // organisation's boat.
  for (auto body : {json::object{{"name", "Pris"}, {"mmsi", "226000011"}}, json::object{{"name", "Pris"}, {"eni", "01234561"}}}) {
    auto claimed = c.PostJson("/api/boats", body, A());
    ASSERT_EQ(claimed.status, 409) << claimed.body;
    auto err = claimed.Json().at("error").as_object();
    EXPECT_EQ(err.at("code"), "CLAIMED_BY_OTHER_ORG");
    // Counting the members makes the check strict: adding any further detail to this error fails
    // here, even one that does not contain the name.
    EXPECT_EQ(err.at("details").as_object().size(), 2u);  // type and field only
    // The raw body is searched as well, so neither the name nor the id can slip into the message
    // text.
    EXPECT_EQ(claimed.body.find("Secret B"), std::string::npos);
    EXPECT_EQ(claimed.body.find(theirs), std::string::npos);
  }
  // Patching into a taken code is refused too; keeping one's own code is not a conflict.
  EXPECT_EQ(c.PatchJson("/api/boats/" + mine, {{"mmsi", "226000011"}}, A()).status, 409);
  // Sending back the boat's own MMSI along with a new name must pass, so the uniqueness check has
  // to leave out the boat being patched.
  EXPECT_EQ(c.PatchJson("/api/boats/" + mine, {{"mmsi", "226000010"}, {"name", "Renommé"}}, A()).status, 200);

  // A sold boat claims nothing outside its fleet.
  ASSERT_EQ(c.PatchJson("/api/boats/" + theirs, {{"status", "sold"}}, B()).status, 200);
  CreateBoat({{"name", "Racheté"}, {"mmsi", "226000011"}});
  // …and cannot come back to active while another fleet holds the code.
  auto back = c.PatchJson("/api/boats/" + theirs, {{"status", "active"}}, B());
  // Returning to active claims the code again, and by now the first organisation holds it, so the
  // status change alone is a conflict.
  EXPECT_EQ(back.status, 409);
  // The former owner must not learn the name of the boat that now carries the code.
  EXPECT_EQ(back.body.find("Racheté"), std::string::npos);
}

// Organisation B tries to read and write everything attached to A's boat. The 404, instead of a
// 403, avoids confirming that the id exists.
TEST_F(BoatRecord, AnotherOrganisationsBoatAnswers404Everywhere) {
  std::string boat = CreateBoat({{"name", "Secret A"}, {"mmsi", "226000020"}});
  std::string engine = CreateEngine(boat, {{"label", "Moteur"}});
  auto equipment = Post("/api/boats/" + boat + "/equipments", {{"name", "Pompe de cale"}});
  std::string eq(equipment.at("id").as_string());
  // Covers the boat, its sub-resources, and the engine and equipment by their own ids, where the
  // organisation has to be found through the boat.
  for (const std::string& path :
       {"/api/boats/" + boat, "/api/boats/" + boat + "/engines", "/api/boats/" + boat + "/equipments",
        "/api/boats/" + boat + "/consumption-profile", "/api/boats/" + boat + "/ais-static",
        "/api/boats/" + boat + "/current-position", "/api/engines/" + engine, "/api/engines/" + engine + "/readings",
        "/api/equipments/" + eq})
    EXPECT_EQ(c.Get(path, B()).status, 404) << path;
  // The bodies are well formed, so the 404 comes from ownership and not from validation.
  EXPECT_EQ(c.PatchJson("/api/boats/" + boat, {{"name", "Pris"}}, B()).status, 404);
  EXPECT_EQ(Delete("/api/boats/" + boat, b), 404);
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/engines", {{"label", "Intrus"}}, B()).status, 404);
  EXPECT_EQ(c.PatchJson("/api/engines/" + engine, {{"label", "Intrus"}}, B()).status, 404);
  EXPECT_EQ(c.PostJson("/api/engines/" + engine + "/readings", {{"hours", 5}}, B()).status, 404);
  EXPECT_EQ(c.PostJson("/api/engines/" + engine + "/replace", json::object(), B()).status, 404);
  EXPECT_EQ(Delete("/api/engines/" + engine, b), 404);
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/consumption/recalibrate", json::object(), B()).status, 404);
  EXPECT_EQ(c.PatchJson("/api/equipments/" + eq, {{"name", "Intrus"}}, B()).status, 404);
  EXPECT_EQ(Delete("/api/equipments/" + eq, b), 404);
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/equipments", {{"name", "Intrus"}}, B()).status, 404);
  // A body naming another organisation's boat is refused like an unknown one.
  auto oil = c.PostJson("/api/oil-waste-deliveries", {{"boat_id", boat}, {"quantity", 40}}, B());
  // The boat is named in the body and not in the path, so the refusal is a validation error on
  // that reference.
  EXPECT_EQ(oil.status, 422);
  // None of the attempts created a boat for B.
  EXPECT_EQ(Num(GetJson("/api/boats?include_barges=true", b).at("total")), 0);
  // A still finds its boat under its original name, so the refused rename and deletion had no
  // effect.
  EXPECT_EQ(GetJson("/api/boats/" + boat).at("name"), "Secret A");
}

TEST_F(BoatRecord, EachEndpointNeedsItsPermission) {
  std::string boat = CreateBoat({{"name", "Le Valeureux"}});
  std::string engine = CreateEngine(boat, {{"label", "Moteur"}});
  // Viewing is the only right given, so each write below must be refused for want of another one.
  std::string viewer = svc.TokenFor(org_a, {"boat:view"});
  // A request to send with the viewer's token; bodies are left empty where the endpoint needs none
  // to reach its permission check.
  struct Case {
    std::string method, path;
    json::object body;
  };
  // The ids are those of a real boat and engine in the viewer's organisation, so the expected 403
  // cannot be confused with a 404. If the boat deletion went through, the later calls on that boat
  // would fail as well.
  const std::vector<Case> writes = {
      {"POST", "/api/boats", {{"name", "X"}}},
      {"PATCH", "/api/boats/" + boat, {{"name", "X"}}},
      {"DELETE", "/api/boats/" + boat, {}},
      {"POST", "/api/boats/lookup/start", {{"mmsi", "226000099"}}},
      {"POST", "/api/boats/" + boat + "/engines", {{"label", "X"}}},
      {"PATCH", "/api/engines/" + engine, {{"label", "X"}}},
      {"POST", "/api/engines/" + engine + "/replace", {}},
      {"POST", "/api/engines/" + engine + "/readings", {{"hours", 3}}},
      {"DELETE", "/api/engines/" + engine, {}},
      {"POST", "/api/boats/" + boat + "/consumption/recalibrate", {}},
      {"POST", "/api/oil-waste-deliveries", {{"boat_id", boat}, {"quantity", 10}}},
      {"POST", "/api/boats/" + boat + "/equipments", {{"name", "X"}}},
  };
  for (const auto& w : writes)
    EXPECT_EQ(c.Send(w.method, w.path, json::serialize(w.body), svc.Auth(viewer)).status, 403) << w.method << " " << w.path;
  // A valid token with no rights at all: signed in, yet refused even for reading.
  std::string nobody = svc.TokenFor(org_a, {});
  // The first path is wrapped in std::string because the elements of a braced list in a range-for
  // must share one type; the others already are strings.
  for (const std::string& path : {std::string("/api/boats"), "/api/boats/" + boat, "/api/boats/" + boat + "/engines"})
    EXPECT_EQ(c.Get(path, svc.Auth(nobody)).status, 403) << path;
  EXPECT_EQ(c.Get("/api/boats/" + boat + "/engines", svc.Auth(viewer)).status, 200);
  // No token is sent here, which gives 401, as opposed to the 403 for a token lacking the right.
  EXPECT_EQ(c.Get("/api/boats").status, 401);
}

// Listens on a WebSocket while boats are changed over HTTP, and checks the events in the order
// they arrive.
TEST_F(BoatRecord, WritesAnnounceBoatChangedOnTheLiveChannel) {
  std::string user = svc.TokenFor(org_a, kFleetRights, "watcher");
  // The token travels in the query string of the socket address. The watcher belongs to the
  // organisation whose boats change.
  WsClient ws(svc.port(), "/ws/messaging?token=" + user);
  // The greeting must be consumed first, otherwise the next read would return it in place of the
  // boat event. Waiting for it also means the connection is up before anything is written.
  ASSERT_TRUE(ws.Read(3000ms));  // ready
  std::string boat = CreateBoat({{"name", "Le Vigilant"}});
  auto created = ws.Read(3000ms);
  // An empty result means nothing could be read within the three seconds; the check is fatal
  // because the text is dereferenced next.
  ASSERT_TRUE(created);
  auto event = json::parse(*created);
  EXPECT_EQ(event.at("type"), "boat_changed");
  EXPECT_EQ(Str(event.at("id")), boat);
  EXPECT_EQ(event.at("action"), "created");
  CreateEngine(boat, {{"label", "Moteur"}});
  auto engines = ws.Read(3000ms);
  ASSERT_TRUE(engines);
  // A change to an engine is announced too, with part telling the listener which section of the
  // boat to reload.
  EXPECT_EQ(json::parse(*engines).at("part"), "engines");
}

}  // namespace
}  // namespace halovarde::testing
