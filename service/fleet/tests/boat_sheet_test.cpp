// The rest of the boat sheet over HTTP: consumption profile and recalibration, AIS static data
// and current position read from the position subsystem, the used-oil log and equipment.
#include <cmath>

#include "core/clock.h"
#include "providers/ai/pdf_text.h"
#include "fleet_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Each test starts with its own boat, already carrying an MMSI, so the position and booklet checks
// have a vessel to refer to without further setup.
class BoatSheet : public FleetTest {
 protected:
  // The initialiser runs right after the FleetTest base is constructed and before gtest calls
  // SetUp, so CreateBoat has to work from the base constructor's state alone.
  std::string boat = CreateBoat({{"name", "Le Valeureux"}, {"mmsi", "226000800"}});
};

// Returns the list as the test left it and ignores its four arguments, so no filtering by boat,
// organisation or limit happens here. The test keeps its own shared_ptr and can fill voyages
// before a request reads them.
class FakeObservations : public fleet::ConsumptionObservations {
 public:
  std::vector<fleet::VoyageObservation> voyages;
  std::vector<fleet::VoyageObservation> ClosedVoyages(db::Connection&, const std::string&, const std::string&, int) override {
    return voyages;
  }
};

TEST_F(BoatSheet, ConsumptionProfileUsesTheInstalledPropulsionPower) {
  // With no engine recorded the profile falls back to 600 hp and says so through is_default. The
  // accuracy stays at 35 % and calibrated_at is null, since no voyage has been used yet.
  auto fresh = GetJson("/api/boats/" + boat + "/consumption-profile");
  EXPECT_TRUE(fresh.at("engine_profile").at("is_default").as_bool());
  EXPECT_EQ(Num(fresh.at("engine_profile").at("power_hp")), 600);
  EXPECT_EQ(Num(fresh.at("calibration").at("voyages_used")), 0);
  EXPECT_EQ(Num(fresh.at("calibration").at("expected_accuracy_pct")), 35);
  EXPECT_TRUE(fresh.at("calibration").at("calibrated_at").is_null());

  // The two propulsion engines are given in different units on purpose: 300 kW × 1.36 = 408 hp,
  // plus 500 hp gives the 908 expected below.
  CreateEngine(boat, {{"label", "Bâbord"}, {"power_hp", 500}, {"brand", "Volvo"}, {"model", "D16"}, {"is_main", true}});
  CreateEngine(boat, {{"label", "Tribord"}, {"power_kw", 300}});
  // A generator marked is_propulsion false must stay out of both the sum and the count; with its
  // 80 hp the power would read 988.
  CreateEngine(boat, {{"label", "Groupe"}, {"power_hp", 80}, {"is_propulsion", false}});
  auto profile = GetJson("/api/boats/" + boat + "/consumption-profile");
  EXPECT_EQ(Num(profile.at("engine_profile").at("power_hp")), 908);
  EXPECT_EQ(Num(profile.at("engine_profile").at("propulsion_engines")), 2);
  // Only the engine flagged is_main has a brand, so its name has to surface in the combined
  // profile.
  EXPECT_EQ(profile.at("engine_profile").at("brand"), "Volvo");
  auto curve = profile.at("theoretical_curve").as_array();
  // The assertion is fatal because back() on an empty array below would be undefined. Both ends
  // are included: 9 / 0.5 = 18 steps, hence 19 points.
  ASSERT_EQ(curve.size(), 19u);  // 0 to 9 knots by half knots
  EXPECT_EQ(Num(curve.back().at("speed_knots")), 9);
  // Full load: 908 ch / 1.36 × 0.25 l/kWh.
  EXPECT_NEAR(profile.at("model").at("full_load_lph").as_double(), 908 / 1.36 * 0.25, 1e-9);
}

// Recalibrates twice, first with no voyages to learn from and then with three supplied by the
// fake, and checks that a later profile request shows the result.
TEST_F(BoatSheet, RecalibrationFitsTheFactorOnClosedVoyages) {
  // 680 hp gives round figures: 680 / 1.36 = 500 kW, and 500 × 0.25 = 125 l/h.
  CreateEngine(boat, {{"label", "Moteur"}, {"power_hp", 680}});
  // Having nothing to calibrate on is not an error: the call answers 200 with the neutral factor
  // 1, which leaves the theoretical curve as it is.
  auto recal = c.PostJson("/api/boats/" + boat + "/consumption/recalibrate", json::object(), A());
  ASSERT_EQ(recal.status, 200) << recal.body;
  EXPECT_EQ(Num(recal.Json().at("factor")), 1);
  EXPECT_EQ(Num(recal.Json().at("voyages_used")), 0);

  // 680 ch at 8 knots: 125 l/h theoretical; the voyages burnt 20 % more.
  auto observations = std::make_shared<FakeObservations>();
  // The trailing numbers are litres, refills, hours and speed. The first two voyages both burn 150
  // l/h (1500 / 10 and 3000 / 20), and 150 / 125 gives the factor 1.2. The third has no fuel
  // recorded and is there to be left out of the fit.
  observations->voyages = {{"v1", "VOY-001", "Rouen → Gennevilliers", "2026-03-02T10:00:00.000Z", 1500, 2, 10, 8},
                           {"v2", "VOY-002", "Gennevilliers → Rouen", "2026-03-05T10:00:00.000Z", 3000, 3, 20, 8},
                           {"v3", "VOY-003", "Sans plein", "2026-03-06T10:00:00.000Z", 0, 0, 5, 6}};
  // The port is replaced on the running service, so the next request picks up the fake; the
  // recalibration above ran without it.
  svc.app().ports().fleet.observations = observations;
  auto calibrated = c.PostJson("/api/boats/" + boat + "/consumption/recalibrate", json::object(), A()).Json();
  EXPECT_NEAR(calibrated.at("factor").as_double(), 1.2, 1e-9);
  // VOY-003 is not counted. Taking its 0 litres over 5 hours as real consumption would pull the
  // factor below 1.2.
  EXPECT_EQ(Num(calibrated.at("voyages_used")), 2);
  // Refills add up over the voyages used: 2 + 3 = 5.
  EXPECT_EQ(Num(calibrated.at("refills_used")), 5);
  EXPECT_FALSE(calibrated.at("calibrated_at").is_null());

  // A separate GET has to show the same factor, so the result is not limited to the answer of the
  // recalibration call.
  auto profile = GetJson("/api/boats/" + boat + "/consumption-profile");
  EXPECT_NEAR(profile.at("calibration").at("factor").as_double(), 1.2, 1e-9);
  auto recent = profile.at("recent_voyages").as_array();
  // The list of recent voyages keeps all three, including the one the fit skipped.
  ASSERT_EQ(recent.size(), 3u);
  EXPECT_EQ(recent[0].at("reference"), "VOY-001");
  // The estimate applies the new factor: 125 l/h × 1.2 × 10 h = 1500 l, equal to what the voyage
  // really burnt.
  EXPECT_NEAR(recent[0].at("estimated_liters").as_double(), 1500, 1e-6);
  auto points = profile.at("observed_points").as_array();
  // The two voyages at 8 knots merge into one point with two samples, and the voyage without fuel
  // yields none. The merged rate is 4500 l over 30 h, or 150 l/h.
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(Num(points[0].at("samples")), 2);
  EXPECT_NEAR(points[0].at("liters_per_hour").as_double(), 150, 1e-9);
}

// Gives the same static data and fix whatever boat or organisation is asked for. Fields it does
// not set, such as the draught, keep their defaults and let the test tell an unset value from a
// zero.
class FakePositions : public fleet::PositionReader {
 public:
  std::optional<fleet::AisStatic> Static(db::Connection&, const std::string&, const std::string&) override {
    fleet::AisStatic s;
    s.last_static_at = "2026-05-01T08:00:00.000Z";
    s.callsign = "FM1234";
    // Zero is set explicitly so that a check on truthiness instead of presence in the endpoint
    // would show up as a null.
    s.beam_meters = 0;
    s.length_meters = 98;
    return s;
  }
  std::optional<fleet::PositionFix> Current(db::Connection&, const std::string&, const std::string&) override {
    fleet::PositionFix f;
    f.latitude = 49.44313;
    f.longitude = 1.09932;
    f.speed_knots = 6.5;
    f.source = "aisstream";
    f.source_priority = 2;
    // The stamp is taken relative to the moment of the call, 90 seconds back, so the age the
    // service computes stays predictable whenever the test runs.
    f.recorded_at = FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) -
                              std::chrono::seconds(90));
    return f;
  }
};

TEST_F(BoatSheet, PositionReadOutsSayNoDataUntilThePositionSubsystemHasSome) {
  // Before any reader is plugged in, the keys must still be present with null values: at() throws
  // on a missing key, so dropping one from the answer fails here.
  auto ais = GetJson("/api/boats/" + boat + "/ais-static").as_object();
  for (const char* key : {"last_static_at", "callsign", "ship_type_code", "inland_ship_type", "length_meters",
                          "beam_meters", "draught_meters"})
    EXPECT_TRUE(ais.at(key).is_null()) << key;
  auto position = GetJson("/api/boats/" + boat + "/current-position");
  // A boat without a fix is answered with null members instead of an error.
  EXPECT_TRUE(position.at("position").is_null());
  EXPECT_TRUE(position.at("age_seconds").is_null());

  // From here on both endpoints read through the fake, which shows that the port is consulted per
  // request.
  svc.app().ports().fleet.positions = std::make_shared<FakePositions>();
  ais = GetJson("/api/boats/" + boat + "/ais-static").as_object();
  EXPECT_EQ(ais.at("callsign"), "FM1234");
  EXPECT_EQ(Num(ais.at("beam_meters")), 0);  // a zero beam is data, not "missing"
  EXPECT_TRUE(ais.at("draught_meters").is_null());
  position = GetJson("/api/boats/" + boat + "/current-position");
  EXPECT_EQ(position.at("source"), "aisstream");
  // The coordinates are nested under position, while source and age_seconds sit beside it. The
  // latitude must come back exactly, with no rounding on the way.
  EXPECT_EQ(Num(position.at("position").at("latitude")), 49.44313);
  // The 5 second tolerance covers the time between the fake stamping the fix and the service
  // computing its age.
  EXPECT_NEAR(position.at("age_seconds").to_number<double>(), 90, 5);
}

TEST_F(BoatSheet, UsedOilLogListsByBoatWithDefaultsAndItsOwnPermissions) {
  std::string other = CreateBoat({{"name", "Autre"}});
  // Only boat, quantity and station are sent, so the type, unit, date and stamp checked next are
  // all defaults.
  auto delivery = Post("/api/oil-waste-deliveries", {{"boat_id", boat}, {"quantity", 120}, {"station_name", "Bilgenentölungsboot"}});
  EXPECT_EQ(delivery.at("waste_type"), "used_oil");
  EXPECT_EQ(delivery.at("unit"), "l");
  // The first ten characters of an ISO timestamp are its date, so the default delivery date is the
  // current day.
  EXPECT_EQ(Str(delivery.at("delivery_date")), NowIso().substr(0, 10));
  EXPECT_EQ(delivery.at("station_stamped"), false);
  // Spells out the fields that have defaults, and belongs to another boat so that the filter below
  // has a row to leave out: one result, not two.
  Post("/api/oil-waste-deliveries", {{"boat_id", other}, {"quantity", 3}, {"unit", "kg"}, {"waste_type", "oily_rags"},
                                     {"delivery_date", "2026-01-15"}});
  EXPECT_EQ(Num(GetJson("/api/oil-waste-deliveries?boat_id=" + boat).at("total")), 1);
  // Each body breaks one rule: a zero quantity, no quantity, an unknown unit, no boat. All four
  // are validation errors, so a missing boat_id gives 422 and not 404.
  for (auto bad : {json::object{{"boat_id", boat}, {"quantity", 0}}, json::object{{"boat_id", boat}},
                   json::object{{"boat_id", boat}, {"quantity", 5}, {"unit", "gallon"}}, json::object{{"quantity", 5}}})
    EXPECT_EQ(c.PostJson("/api/oil-waste-deliveries", bad, A()).status, 422) << json::serialize(bad);
  std::string id(delivery.at("id").as_string());
  // This token may delete boats yet is refused on the log: boat:delete does not extend to used-oil
  // deliveries.
  std::string viewer = svc.TokenFor(org_a, {"boat:view", "boat:delete"});
  EXPECT_EQ(Delete("/api/oil-waste-deliveries/" + id, viewer), 403);
  // The refused attempts come before the successful one, so the row still exists when its owner
  // deletes it and the final count of 0 is that deletion's effect.
  EXPECT_EQ(Delete("/api/oil-waste-deliveries/" + id, b), 404);
  EXPECT_EQ(Delete("/api/oil-waste-deliveries/" + id), 204);
  EXPECT_EQ(Num(GetJson("/api/oil-waste-deliveries?boat_id=" + boat).at("total")), 0);
}

TEST_F(BoatSheet, TheControlBookletListsTheBoatsDeliveries) {
  // A fully filled entry: its date must be printed as 14/10/2026 and its station and confirmation
  // reference must appear.
  Post("/api/oil-waste-deliveries", {{"boat_id", boat}, {"quantity", 240}, {"delivery_date", "2026-10-14"},
                                     {"station_name", "Station de déshuilage du Port de Rouen"}, {"station_stamped", true},
                                     {"confirmation_reference", "CDNI-R-0418"}});
  // A second unit and waste type: the total must keep cubic metres apart from litres and print 1.5
  // with a decimal comma.
  Post("/api/oil-waste-deliveries", {{"boat_id", boat}, {"quantity", 1.5}, {"unit", "m3"}, {"waste_type", "bilge_water"},
                                     {"delivery_date", "2026-11-20"}, {"station_name", "Gennevilliers"}});
  // Sent without unit or type, so the defaults put it with the used oil in litres: 240 + 60 = 300
  // l in the expected total.
  Post("/api/oil-waste-deliveries", {{"boat_id", boat}, {"quantity", 60}, {"delivery_date", "2026-12-01"}});
  std::string other = CreateBoat({{"name", "Autre bateau"}});
  // The quantity is large so that a leak from the other boat would also spoil the total, 1299 l
  // instead of 300 l.
  Post("/api/oil-waste-deliveries", {{"boat_id", other}, {"quantity", 999}, {"station_name", "Station étrangère"}});

  auto res = c.Get("/api/oil-waste-deliveries/carnet/pdf?boat_id=" + boat, A());
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Header("content-type"), "application/pdf");
  EXPECT_NE(res.Header("content-disposition").find("carnet-huiles-usees.pdf"), std::string::npos);
  // The words are looked up in the extracted text, not in the raw PDF bytes, and the result is
  // checked before it is dereferenced.
  auto text = providers::ExtractPdfText(res.body);
  ASSERT_TRUE(text);
  for (const char* expected : {"Carnet de contrôle des huiles usées", "Le Valeureux", "226000800", "14/10/2026",
                               "Station de déshuilage", "CDNI-R-0418", "Eaux de fond de cale", "Total remis : 300 l · 1,5 m³"})
    EXPECT_NE(text->text.find(expected), std::string::npos) << expected << " in:\n" << text->text;
  EXPECT_EQ(text->text.find("Station étrangère"), std::string::npos);

  // Another organisation's boat is not found, whereas leaving out boat_id is a validation error.
  EXPECT_EQ(c.Get("/api/oil-waste-deliveries/carnet/pdf?boat_id=" + boat, B()).status, 404);
  EXPECT_EQ(c.Get("/api/oil-waste-deliveries/carnet/pdf", A()).status, 422);
}

// A catalogue with a single item that belongs to a single organisation; the test must set owner
// before the first lookup.
class FakeCatalog : public fleet::ItemCatalog {
 public:
  std::optional<fleet::StockItem> Find(db::Connection&, const std::string& org, const std::string& id) override {
    // A wrong organisation and an unknown id give the same empty result, so the caller cannot tell
    // them apart.
    if (org != owner || id != "item-filter") return std::nullopt;
    return fleet::StockItem{id, "FLT-204", "Filtre à gazole", 6, "u"};
  }
  std::string owner;
};

TEST_F(BoatSheet, EquipmentWithCompatibleStockItems) {
  auto catalog = std::make_shared<FakeCatalog>();
  catalog->owner = org_a;
  svc.app().ports().fleet.items = catalog;
  auto pump = Post("/api/boats/" + boat + "/equipments",
                   {{"name", "Pompe de cale"}, {"category", "pump"}, {"next_inspection_date", "2026-09-01"}});
  // Neither value was sent: a new equipment starts operational, with an empty array of items and
  // not null.
  EXPECT_EQ(pump.at("status"), "operational");
  EXPECT_TRUE(pump.at("compatible_items").as_array().empty());
  std::string id(pump.at("id").as_string());
  // An empty name and an unlisted category are each refused by validation.
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/equipments", {{"name", ""}}, A()).status, 422);
  EXPECT_EQ(c.PostJson("/api/boats/" + boat + "/equipments", {{"name", "X"}, {"category", "laser"}}, A()).status, 422);

  // The answer joins the link with catalogue data: the reference and the stock of 6 come from the
  // fake, not from the request.
  auto link = Post("/api/equipments/" + id + "/compatible-items", {{"item_id", "item-filter"}, {"recommended_quantity", 1}});
  EXPECT_EQ(link.at("reference"), "FLT-204");
  EXPECT_EQ(Num(link.at("current_stock")), 6);
  // Linking again sets the quantity; an unknown (or another organisation's) item is not found.
  Post("/api/equipments/" + id + "/compatible-items", {{"item_id", "item-filter"}, {"recommended_quantity", 2}});
  EXPECT_EQ(c.PostJson("/api/equipments/" + id + "/compatible-items", {{"item_id", "item-ghost"}}, A()).status, 404);
  // The item exists here, so the refusal is about the quantity: zero is not accepted.
  EXPECT_EQ(c.PostJson("/api/equipments/" + id + "/compatible-items", {{"item_id", "item-filter"}, {"recommended_quantity", 0}}, A()).status, 422);
  auto detail = GetJson("/api/equipments/" + id);
  // Linking the same item twice leaves one row with the later quantity, 2, and the refused zero
  // has not overwritten it.
  ASSERT_EQ(detail.at("compatible_items").as_array().size(), 1u);
  EXPECT_EQ(Num(detail.at("compatible_items").at(0).at("recommended_quantity")), 2);
  // The list by boat carries the linked items as well, not just the detail view.
  EXPECT_EQ(GetJson("/api/boats/" + boat + "/equipments").at("data").at(0).at("compatible_items").as_array().size(), 1u);

  auto patched = c.PatchJson("/api/equipments/" + id, {{"status", "maintenance_needed"}}, A());
  EXPECT_EQ(patched.Json().at("status"), "maintenance_needed");
  EXPECT_EQ(Delete("/api/equipments/" + id + "/compatible-items/item-filter"), 204);
  // The link is already gone, so repeating the deletion answers 404.
  EXPECT_EQ(Delete("/api/equipments/" + id + "/compatible-items/item-filter"), 404);
  // The right to update boats is not enough to delete equipment; the next call, with the fixture's
  // default rights, succeeds.
  std::string crew = svc.TokenFor(org_a, {"boat:view", "boat:update"});
  EXPECT_EQ(Delete("/api/equipments/" + id, crew), 403);
  EXPECT_EQ(Delete("/api/equipments/" + id), 204);
  EXPECT_EQ(GetJson("/api/boats/" + boat + "/equipments").at("data").as_array().size(), 0u);
}

}  // namespace
}  // namespace halovarde::testing
