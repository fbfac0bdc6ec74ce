// The event store over HTTP: client ids and their replays, refused types and fields, the
// statuses that accept a journal, exact decimals, the journal's order, edits carried to the
// voyage, tombstones, tenancy and the live `voyage_changed` event.
#include <chrono>
#include <map>

#include "core/ids.h"
#include "journal_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

// Helpers over the event routes of one voyage. An empty token stands for organisation A's, so
// tests name a token mainly when they act as organisation B.
class Events : public JournalTest {
 protected:
  std::string Path(const std::string& voyage) { return "/api/voyages/" + voyage + "/events"; }
  HttpResult Post(const std::string& voyage, json::object body, const std::string& token = "") {
    // Fills in an instant just when the key is absent. An explicit null stays as sent, which is
    // how the "no instant" case reaches the server. The body is taken by value, so the caller's
    // object isn't changed.
    if (!body.contains("eventAt")) body["eventAt"] = "2026-12-18T10:00:00.000Z";
    return c.PostJson(Path(voyage), body, svc.Auth(token.empty() ? a : token));
  }
  json::array List(const std::string& voyage, const std::string& token = "") {
    auto body = Get(Path(voyage), token);
    // An answer without "data" becomes an empty list, so callers can count events without checking
    // the answer's shape.
    return body.contains("data") ? body.at("data").as_array() : json::array{};
  }
  HttpResult Delete(const std::string& voyage, const std::string& id, const std::string& token = "") {
    return c.Send("DELETE", Path(voyage) + "/" + id, "", svc.Auth(token.empty() ? a : token));
  }
  std::string StoredPhoto(const std::string& token) {
    // A 1×1 PNG.
    auto res = c.PostJson("/api/uploads/photo-base64",
                          {{"dataBase64", "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="},
                           {"filename", "avarie.png"}},
                          svc.Auth(token));
    EXPECT_EQ(res.status, 201) << res.body;
    // A failed upload is recorded by the expectation and gives "", leaving the calling test to run
    // on.
    return res.status == 201 ? Str(res.Json().at("url")) : "";
  }
};

TEST_F(Events, OneClientIdIsOneEventOnItsVoyageAndAConflictAnywhereElse) {
  std::string v = RunningVoyage("2026-12-18T08:00:00.000Z");
  // The second voyage belongs to the same organisation but another boat, so the conflict on it
  // can't be put down to tenancy.
  std::string w = RunningVoyage("2026-12-18T08:00:00.000Z", CreateBoat(a, "Le Second"));
  std::string v_b = NewVoyage({}, b, boat_b);
  // B's voyage must be running: a planned one also answers 409, but with VOYAGE_INVALID_STATUS,
  // and would hide the ID_TAKEN looked for here.
  ASSERT_EQ(Action(v_b, "start", {}, b).status, 204);
  std::string id = NewUuid();
  json::object body = {{"id", id}, {"eventType", "note"}, {"description", "Brouillard"}};

  auto first = Post(v, body);
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(Str(first.Json().at("id")), id);

  struct Case {
    std::string label, voyage, token;
    json::object body;
    int status;
    std::string code;
  };
  // Same id, different description. The replay must answer "Brouillard", not this text, which
  // shows that a second creation doesn't act as an edit.
  json::object changed = body;
  changed["description"] = "Autre texte";
  // The cases run in order against the event created above, and none of them may add an event. The
  // last one is a 404 rather than a 409 because the voyage itself is out of B's reach, whatever
  // the id.
  const std::vector<Case> cases = {
      {"replay", v, a, body, 200, ""},
      {"replay with another body answers the stored event", v, a, changed, 200, ""},
      {"the id on another voyage", w, a, body, 409, "ID_TAKEN"},
      {"the id in another organisation", v_b, b, body, 409, "ID_TAKEN"},
      {"another organisation's voyage", v, b, body, 404, "NOT_FOUND"},
  };
  for (const auto& k : cases) {
    auto res = Post(k.voyage, k.body, k.token);
    EXPECT_EQ(res.status, k.status) << k.label << ": " << res.body;
    EXPECT_EQ(ErrorCode(res), k.code) << k.label;
    if (k.status == 200) {
      EXPECT_EQ(Str(res.Json().at("description")), "Brouillard") << k.label;
    }
    // An id can be taken in another organisation, so the conflict must give neither details nor
    // the id of the voyage that holds it.
    if (k.status == 409) {
      EXPECT_TRUE(res.Json().at("error").at("details").is_null()) << k.label;
      EXPECT_EQ(res.body.find(v), std::string::npos) << k.label << ": reveals the voyage";
    }
  }
  // Counts notes only, since a running voyage's journal also holds its voyage_start event. The
  // comparison adds 1 or 0.
  auto notes = [&](const std::string& voyage, const std::string& token) {
    int n = 0;
    for (const auto& e : List(voyage, token)) n += Str(e.at("event_type")) == "note";
    return n;
  };
  // Six creations were sent with this id, and one note exists in total.
  EXPECT_EQ(notes(v, a), 1);
  EXPECT_EQ(notes(w, a), 0);
  EXPECT_EQ(notes(v_b, b), 0);

  // Another organisation reaches none of the event's routes.
  EXPECT_EQ(c.Get(Path(v), B()).status, 404);
  EXPECT_EQ(c.PatchJson(Path(v) + "/" + id, {{"description", "x"}}, B()).status, 404);
  EXPECT_EQ(Delete(v, id, b).status, 404);
  // Here B does own the voyage in the path, but the event isn't on it: the pair of voyage and
  // event must match, not just the voyage.
  EXPECT_EQ(Delete(v_b, id, b).status, 404);
}

TEST_F(Events, RefusedTypesFieldsAndStatuses) {
  std::string v = RunningVoyage("2026-12-18T08:00:00.000Z");
  // The stop, the engine and the photo made here really exist, but on another voyage, another boat
  // and in another organisation. Their refusal below therefore proves an ownership check, where a
  // random id would prove only that the row is missing.
  std::string other = NewVoyage();
  auto stop = c.PostJson("/api/voyages/" + other + "/stops", {{"id", NewUuid()}, {"stopType", "loading"}, {"port", "Limay"}}, A());
  ASSERT_EQ(stop.status, 201) << stop.body;
  std::string foreign_stop = Str(stop.Json().at("id"));
  std::string foreign_engine = CreateEngine(CreateBoat(a, "Sans voyage"), "Moteur", true, 10);
  std::string photo_b = StoredPhoto(b);

  struct Case {
    std::string label;
    json::object body;
    std::string field;  // the VALIDATION_ERROR's field
  };
  // Each body has one fault, and `field` is the key expected in the error's details. Post adds a
  // valid eventAt where the case leaves it out, so the instant isn't a second fault. For the
  // boxes, 3 dangerous out of 2 is refused, and so is 1 dangerous with no total given; both are
  // reported on the dangerous count.
  const std::vector<Case> cases = {
      {"start has its own call", {{"eventType", "voyage_start"}}, "eventType"},
      {"end has its own call", {{"eventType", "voyage_end"}}, "eventType"},
      {"crew relay has its own call", {{"eventType", "crew_change"}}, "eventType"},
      {"barge taken has its own call", {{"eventType", "barge_couple"}}, "eventType"},
      {"barge left has its own call", {{"eventType", "barge_decouple"}}, "eventType"},
      {"unknown type", {{"eventType", "party"}}, "eventType"},
      {"no instant", {{"eventType", "note"}, {"eventAt", nullptr}}, "eventAt"},
      {"unreadable instant", {{"eventType", "note"}, {"eventAt", "hier"}}, "eventAt"},
      {"id not a UUID", {{"id", "optimistic-start-1"}, {"eventType", "note"}}, "id"},
      {"four cones", {{"eventType", "loading"}, {"hazardCones", 4}}, "hazardCones"},
      {"negative cones", {{"eventType", "loading"}, {"hazardCones", -1}}, "hazardCones"},
      {"more dangerous boxes than boxes",
       {{"eventType", "loading"}, {"containerCount", 2}, {"containerCountDangerous", 3}}, "containerCountDangerous"},
      {"dangerous boxes without boxes", {{"eventType", "loading"}, {"containerCountDangerous", 1}}, "containerCountDangerous"},
      {"unknown party", {{"eventType", "incident"}, {"incidentParty", "police"}}, "incidentParty"},
      {"unknown mooring reason", {{"eventType", "mooring"}, {"mooringReason", "sieste"}}, "mooringReason"},
      {"lock outside the reference", {{"eventType", "lock_in"}, {"lockId", NewUuid()}}, "lockId"},
      {"stop of another voyage", {{"eventType", "loading"}, {"voyageStopId", foreign_stop}}, "voyageStopId"},
      {"barge of no convoy", {{"eventType", "loading"}, {"voyageBargeId", NewUuid()}}, "voyageBargeId"},
      {"engine of another boat",
       {{"eventType", "mooring"}, {"engineReadings", json::array{{{"boat_engine_id", foreign_engine}, {"hours", 12}}}}},
       "engineReadings"},
      {"photo never uploaded", {{"eventType", "incident"}, {"photoUrls", json::array{"/api/storage/file/0123456789abcdef"}}}, "photoUrls"},
      {"photo of another organisation", {{"eventType", "incident"}, {"photoUrls", json::array{photo_b}}}, "photoUrls"},
      {"photo as an outside address", {{"eventType", "incident"}, {"photoUrls", json::array{"https://example.com/a.png"}}}, "photoUrls"},
      {"negative litres", {{"eventType", "fuel"}, {"fuelLiters", "-3"}}, "fuelLiters"},
      {"litres in words", {{"eventType", "fuel"}, {"fuelLiters", "douze"}}, "fuelLiters"},
      {"latitude off the globe", {{"eventType", "note"}, {"latitude", 91}}, "latitude"},
  };
  for (const auto& k : cases) {
    auto res = Post(v, k.body);
    EXPECT_EQ(res.status, 422) << k.label << ": " << res.body;
    // The details are read only on a 422, because another answer may not have this shape and at()
    // would throw, ending the remaining cases.
    if (res.status == 422) {
      EXPECT_TRUE(res.Json().at("error").at("details").as_object().contains(k.field)) << k.label << ": " << res.body;
    }
  }
  // None of the refused bodies left a row behind.
  EXPECT_EQ(List(v).size(), 1u);  // the start only

  // The journal takes writes while the voyage runs and after its end, never before or once cancelled.
  std::string planned = NewVoyage();
  std::string cancelled = NewVoyage();
  ASSERT_EQ(Action(cancelled, "cancel").status, 204);
  std::string completed = RunningVoyage("2026-12-18T08:00:00.000Z", CreateBoat(a, "Le Troisième"));
  ASSERT_EQ(Action(completed, "end").status, 200);
  // The completed voyage and the running one both take the note; the planned and the cancelled
  // ones give the same 409 code.
  for (auto [voyage, status] : {std::pair{planned, 409}, {cancelled, 409}, {completed, 201}, {v, 201}}) {
    auto res = Post(voyage, {{"id", NewUuid()}, {"eventType", "note"}});
    EXPECT_EQ(res.status, status) << res.body;
    if (status == 409) {
      EXPECT_EQ(ErrorCode(res), "VOYAGE_INVALID_STATUS");
    }
  }
}

TEST_F(Events, FieldsAreStoredAsSentWithDecimalsReadBackExactly) {
  std::string v = RunningVoyage("2026-12-18T08:00:00.000Z");
  std::string engine = CreateEngine(boat, "Moteur bâbord", true, 100);
  std::string photo = StoredPhoto(a);
  struct Case {
    json::value sent;
    std::string read;
  };
  // Numbers and strings are both accepted, with a comma or a point, and come back as one plain
  // form: "12,50" loses its last zero to give "12.5", and "0300.10" loses zeros at both ends to
  // give "300.1".
  const std::vector<Case> decimals = {{"12.345", "12.345"}, {12.345, "12.345"}, {"12,50", "12.5"}, {7, "7"}, {"0300.10", "300.1"}};
  for (const auto& k : decimals) {
    // The same value goes into two columns, so both are held to the same reading rule.
    auto res = Post(v, {{"eventType", "fuel"}, {"fuelLiters", k.sent}, {"cargoWeightTons", k.sent}});
    ASSERT_EQ(res.status, 201) << res.body;
    // Compared as a JSON string, so an answer holding the number 12.345 instead of "12.345" would
    // fail.
    EXPECT_EQ(res.Json().at("fuel_liters"), json::value(k.read)) << json::serialize(k.sent);
    EXPECT_EQ(res.Json().at("cargo_weight_tons"), json::value(k.read)) << json::serialize(k.sent);
  }
  // One event with fields of many kinds at once: choice, text, readings, photo, position, counts
  // and flag. They needn't suit the event type, as a mooring takes container counts and cones
  // here.
  auto res = Post(v, {{"eventType", "mooring"},
                      {"mooringReason", "arret_nuit"},
                      {"mooringLocation", "Quai de Limay"},
                      {"engineReadings", json::array{{{"boat_engine_id", engine}, {"hours", "123,4"}}}},
                      {"fuelTankLevelLiters", 8000},
                      {"photoUrls", json::array{photo}},
                      {"latitude", 48.99},
                      {"longitude", 1.74},
                      {"containerCount", 4},
                      {"containerCountDangerous", 2},
                      {"hazardCones", 1},
                      {"wasAutoDetected", true}});
  ASSERT_EQ(res.status, 201) << res.body;
  auto e = res.Json().as_object();
  EXPECT_EQ(Str(e.at("mooring_reason")), "arret_nuit");
  EXPECT_EQ(Str(e.at("mooring_location")), "Quai de Limay");
  // The label wasn't sent; the server took it from the engine named by boat_engine_id.
  EXPECT_EQ(Str(e.at("engine_readings").at(0).at("label")), "Moteur bâbord");
  // Hours sent as "123,4" come back as a number, unlike the litres and tons above, which are
  // strings.
  EXPECT_DOUBLE_EQ(e.at("engine_readings").at(0).at("hours").to_number<double>(), 123.4);
  EXPECT_EQ(e.at("photo_urls"), json::array{photo});
  EXPECT_EQ(e.at("container_count_dangerous"), 2);
  EXPECT_EQ(e.at("was_auto_detected"), true);
  EXPECT_FALSE(Str(e.at("created_by_name")).empty());
  // The photo is served to the organisation that recorded it.
  EXPECT_EQ(c.Get(photo, A()).status, 200);
}

TEST_F(Events, TheJournalIsInTimeOrderWithStartFirstAndEndLastAtEqualTimes) {
  // Two instants are enough: each has several events, so the order within an instant has to come
  // from something other than the time.
  const std::string t0 = "2026-12-18T08:00:00.000Z", t1 = "2026-12-18T09:00:00.000Z";
  std::string v = RunningVoyage(t0);
  // Recorded out of order, two of them at the start's own instant.
  for (auto [type, at] : {std::pair{"note", t1}, {"fuel", t0}, {"arrival", t1}, {"wait", t0}})
    ASSERT_EQ(Post(v, {{"eventType", type}, {"eventAt", at}}).status, 201);
  // The end is recorded before the mooring below, at the same instant t1. Order of recording alone
  // would put it ahead of the mooring.
  ASSERT_EQ(Action(v, "end", {{"actualAt", t1}}).status, 200);
  ASSERT_EQ(Post(v, {{"eventType", "mooring"}, {"eventAt", t1}}).status, 201);  // after the end, at its instant

  std::vector<std::string> types;
  for (const auto& e : List(v)) types.push_back(Str(e.at("event_type")));
  // At t0 the start leads, then fuel and wait as recorded. At t1 note, arrival and mooring keep
  // their recording order and the end closes the list, although the mooring was recorded after it.
  EXPECT_EQ(types, (std::vector<std::string>{"voyage_start", "fuel", "wait", "note", "arrival", "mooring", "voyage_end"}));
}

TEST_F(Events, EditsChangeTheSentFieldsAndCarryAStartToTheVoyage) {
  std::string v = RunningVoyage("2026-12-18T08:00:00.000Z");
  // Sets four fields so that the edit can clear one, leave two alone and add a new one.
  auto created = Post(v, {{"eventType", "mooring"}, {"mooringReason", "en_attente"}, {"description", "Attente écluse"}, {"fuelLiters", "1.5"}});
  ASSERT_EQ(created.status, 201);
  std::string id = Str(created.Json().at("id"));

  // A null clears a field, while a key left out keeps its value: description goes, mooring_reason
  // and fuel_liters stay.
  auto patched = c.PatchJson(Path(v) + "/" + id, {{"description", nullptr}, {"mooringLocation", "Conflans"}}, A());
  ASSERT_EQ(patched.status, 200) << patched.body;
  auto e = patched.Json().as_object();
  EXPECT_TRUE(e.at("description").is_null());
  EXPECT_EQ(Str(e.at("mooring_location")), "Conflans");
  EXPECT_EQ(Str(e.at("mooring_reason")), "en_attente");  // not sent: kept
  EXPECT_EQ(Str(e.at("fuel_liters")), "1.5");
  // Edits are validated like creations, so cones out of range are refused here too.
  EXPECT_EQ(c.PatchJson(Path(v) + "/" + id, {{"hazardCones", 9}}, A()).status, 422);

  // The start event was made by starting the voyage, not by Post, so its id has to be looked up in
  // the journal.
  std::string start_id;
  for (const auto& ev : List(v))
    if (Str(ev.at("event_type")) == "voyage_start") start_id = Str(ev.at("id"));
  auto moved = c.PatchJson(Path(v) + "/" + start_id, {{"eventAt", "2026-12-18T07:30:00Z"}, {"fuelTankLevelLiters", 9100}}, A());
  ASSERT_EQ(moved.status, 200) << moved.body;
  auto voyage = Get("/api/voyages/" + v);
  // The instant sent without milliseconds is read back with them, so both forms name one stored
  // format.
  EXPECT_EQ(Str(voyage.at("departure_actual_at")), "2026-12-18T07:30:00.000Z");
  // The tank level of the start event becomes the voyage's starting level.
  EXPECT_DOUBLE_EQ(voyage.at("fuel_tank_level_start_liters").to_number<double>(), 9100);
}

// An edited start or end records its counters again, as the start and end dialogs do: the
// voyage, the event's readings and the engines' histories hold the new values in place of the
// old ones, the main hour-meter standing for the main engine, and a counter that would go down
// is refused with nothing changed.
TEST_F(Events, EditingAStartOrEndRecordsItsCountersAgain) {
  // The first engine is created as the main one, the second isn't. That flag decides which engine
  // the voyage's own hour-meter stands for.
  std::string main_engine = CreateEngine(boat, "Moteur principal", true, 1000);
  std::string port_engine = CreateEngine(boat, "Moteur bâbord", false, 800);
  // Builds the readings of both engines in the form the start, end and edit calls share.
  auto readings = [](double main_hours, double port_hours, const std::string& main, const std::string& port) {
    return json::array{{{"boat_engine_id", main}, {"hours", main_hours}}, {{"boat_engine_id", port}, {"hours", port_hours}}};
  };
  std::string v = NewVoyage();
  // Start and end give the main engine 1000 then 1010 hours and the second one 800 then 808; the
  // edits below are measured against these.
  ASSERT_EQ(Action(v, "start", {{"engineHoursStart", 1000}, {"engineReadings", readings(1000, 800, main_engine, port_engine)}}).status, 204);
  ASSERT_EQ(Action(v, "end", {{"engineHoursEnd", 1010}, {"engineReadings", readings(1010, 808, main_engine, port_engine)}}).status, 200);
  // Gives the id of the first event of this type, or "" when the journal has none.
  auto phase_event = [&](const char* type) {
    for (const auto& e : List(v))
      if (Str(e.at("event_type")) == type) return Str(e.at("id"));
    return std::string();
  };
  // The engine's readings this voyage recorded, by source.
  auto counters = [&](const std::string& engine) {
    std::map<std::string, std::vector<double>> out;
    // Held in a local because the loop walks a reference into it; looping straight over the call's
    // result would leave that reference dangling.
    const auto history = Get("/api/engines/" + engine + "/readings");
    for (const auto& r : history.at("data").as_array())
      if (Str(r.at("voyage_id")) == v) out[Str(r.at("source"))].push_back(Num(r.at("hours")));
    return out;
  };

  // The main engine isn't in the readings sent: its 1002.5 has to come from engineHours alone,
  // while the second engine's 801 comes from its own entry.
  auto start = c.PatchJson(Path(v) + "/" + phase_event("voyage_start"),
                           {{"engineHours", "1002,5"}, {"engineReadings", json::array{{{"boat_engine_id", port_engine}, {"hours", 801}}}}}, A());
  ASSERT_EQ(start.status, 200) << start.body;
  std::map<std::string, double> on_event;
  const auto edited = start.Json();
  for (const auto& r : edited.at("engine_readings").as_array()) on_event[Str(r.at("boat_engine_id"))] = Num(r.at("hours"));
  // The event holds both engines after the edit, though the readings sent named one.
  EXPECT_EQ(on_event, (std::map<std::string, double>{{main_engine, 1002.5}, {port_engine, 801}}));
  EXPECT_DOUBLE_EQ(Num(Get("/api/voyages/" + v).at("engine_hours_start")), 1002.5);
  using History = std::map<std::string, std::vector<double>>;
  // The start's reading changed and the end's stayed, so an edit touches the readings of its own
  // phase.
  EXPECT_EQ(counters(main_engine), (History{{"voyage_start", {1002.5}}, {"voyage_end", {1010}}}));
  EXPECT_EQ(counters(port_engine), (History{{"voyage_start", {801}}, {"voyage_end", {808}}}));

  // An end below the start's counter: refused, the end's readings as they were.
  auto refused = c.PatchJson(Path(v) + "/" + phase_event("voyage_end"), {{"engineHours", 1001}}, A());
  EXPECT_EQ(refused.status, 422) << refused.body;
  // Both the engine's history and the voyage still hold 1010, so the refused edit wrote to
  // neither.
  EXPECT_EQ(counters(main_engine), (History{{"voyage_start", {1002.5}}, {"voyage_end", {1010}}}));
  EXPECT_DOUBLE_EQ(Num(Get("/api/voyages/" + v).at("engine_hours_end")), 1010);
}

TEST_F(Events, DeletedEventsStayGoneAndStartAndEndStay) {
  std::string v = RunningVoyage("2026-12-18T08:00:00.000Z");
  std::string id = NewUuid();
  // The body is kept with its client id so that the very same creation can be sent again after the
  // deletion.
  json::object body = {{"id", id}, {"eventType", "incident"}, {"incidentType", "Avarie moteur"}};
  ASSERT_EQ(Post(v, body).status, 201);

  EXPECT_EQ(Delete(v, id).status, 204);
  EXPECT_EQ(Delete(v, id).status, 204);  // again: nothing to do
  auto late = Post(v, body);             // the creation replayed after the deletion
  // The tombstone still holds the id, so a late replay neither brings the event back nor answers
  // it as stored.
  EXPECT_EQ(late.status, 410) << late.body;
  EXPECT_EQ(c.PatchJson(Path(v) + "/" + id, {{"incidentType", "x"}}, A()).status, 404);
  auto list = List(v);
  // Stops the test before at(0) if the list isn't just the start, whose id the next deletion
  // needs.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(Str(list.at(0).at("event_type")), "voyage_start");

  auto refused = Delete(v, Str(list.at(0).at("id")));
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(ErrorCode(refused), "EVENT_NOT_DELETABLE");
  // An id that never existed is a 404, while an event already deleted is a 204: the row kept after
  // deletion tells them apart.
  EXPECT_EQ(Delete(v, NewUuid()).status, 404);
}

TEST_F(Events, VoyageChangedReachesTheVoyagesOrganisationOnly) {
  // Both voyages are started before the sockets open, so that those changes aren't among the
  // messages awaited below.
  std::string v = RunningVoyage();
  std::string v_b = NewVoyage({}, b, boat_b);
  ASSERT_EQ(Action(v_b, "start", {}, b).status, 204);
  WsClient ws_a(svc.port(), "/ws/messaging?token=" + a);
  WsClient ws_b(svc.port(), "/ws/messaging?token=" + b);
  // Waits up to five seconds for a message; without one it gives an empty object instead of
  // blocking the test.
  auto next = [](WsClient& ws) {
    auto m = ws.Read(5000ms);
    return m ? json::parse(*m).as_object() : json::object{};
  };
  // Each socket's first message is "ready". Reading it here, before the first write, leaves just
  // the voyage changes to be read afterwards.
  ASSERT_EQ(Str(next(ws_a).at("type")), "ready");
  ASSERT_EQ(Str(next(ws_b).at("type")), "ready");

  std::string id = NewUuid();
  ASSERT_EQ(Post(v, {{"id", id}, {"eventType", "note"}}).status, 201);
  ASSERT_EQ(c.PatchJson(Path(v) + "/" + id, {{"description", "x"}}, A()).status, 200);
  ASSERT_EQ(Delete(v, id).status, 204);
  // One message for each of the three writes: creation, edit and deletion.
  for (int i = 0; i < 3; ++i) {
    auto m = next(ws_a);
    EXPECT_EQ(Str(m["type"]), "voyage_changed");
    EXPECT_EQ(Str(m["voyage_id"]), v);
  }
  // Organisation B's next message is its own voyage's change, not one of A's.
  ASSERT_EQ(Post(v_b, {{"eventType", "note"}}, b).status, 201);
  // Messages are read in the order they arrive, so one of A's three changes sent to B would turn
  // up here first, with v as its voyage. This checks an absence without waiting for a timeout.
  auto m = next(ws_b);
  EXPECT_EQ(Str(m["type"]), "voyage_changed");
  EXPECT_EQ(Str(m["voyage_id"]), v_b);
}

}  // namespace
}  // namespace halovarde::testing
