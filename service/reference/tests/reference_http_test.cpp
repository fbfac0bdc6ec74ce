// The reference endpoints over real HTTP on the demo dataset, on SQLite or PostgreSQL, and the
// replacement of the dataset by a published one through load-reference.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>

#include "reference/reference_service.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Sends HTTP requests to one running service and checks the status and JSON of the search,
// nomenclature, chart, route and lock endpoints. The service lives as long as the suite, while
// SetUp gives each test its own organization and token. Get signs the request, checks the status
// and parses the body, so the tests read values straight from its result. The dataset in the
// service's database is shared: the test that loads another one has to put the demo data back,
// because the other tests expect it.
class ReferenceApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { svc_ = new TestService(); }
  static void TearDownTestSuite() {
    delete svc_;
    svc_ = nullptr;
  }
  // The token carries voyage:view and no other permission, so that one right must be enough for
  // the reads below.
  void SetUp() override { token_ = svc_->TokenFor(svc_->CreateOrganization("Armement"), {"voyage:view"}); }

  // A wrong status is recorded but does not stop the test, and the body is printed with it. An
  // empty body becomes a JSON null, on which a later at() throws, and GoogleTest reports that as a
  // failure.
  json::value Get(const std::string& target, int status = 200) {
    const HttpResult res = svc_->client().Get(target, svc_->Auth(token_));
    EXPECT_EQ(res.status, status) << target << " " << res.body;
    return res.body.empty() ? json::value() : res.Json();
  }
  // Both at() and as_string() throw, so an item without the field, or with a value that is not a
  // string, fails the test instead of being skipped.
  static std::vector<std::string> Names(const json::value& list, const char* field = "name") {
    std::vector<std::string> out;
    for (const auto& item : list.as_array()) out.emplace_back(item.at(field).as_string());
    return out;
  }
  static inline TestService* svc_ = nullptr;
  std::string token_;
};

TEST_F(ReferenceApi, EveryEndpointNeedsASignedInMember) {
  for (const char* path : {"/api/places?search=rouen", "/api/euris/ports?search=ro", "/api/euris/locks?search=sur",
                           "/api/locks", "/api/locks/nearby?lat=48.87&lng=2.23", "/api/srs/hscode/search?q=ble",
                           "/api/srs/shiptype/inland", "/api/nomenclatures/adn/search?q=1202",
                           "/api/isrs/search?country=FR&q=sur", "/api/locode/FRPAR", "/api/ienc/nearest-pk?lat=49.44&lng=1.09",
                           "/api/ienc/bridges?bbox=2.2,48.8,2.4,48.9", "/api/ienc/distance-marks?bbox=2.2,48.8,2.4,48.9",
                           "/api/vigie/nearest-place?lat=49.44&lng=1.09", "/api/berths?q=quai",
                           "/api/reference/route?from=Rouen&to=Sens"}) {
    // The queries are valid, as the 200 on the next line shows, so the 401 comes from the missing
    // token alone.
    EXPECT_EQ(svc_->client().Get(path).status, 401) << path;
    EXPECT_EQ(svc_->client().Get(path, svc_->Auth(token_)).status, 200) << path;
  }
}

TEST_F(ReferenceApi, PlacesAndPortsSearch) {
  // %20 is a space: blanks around the search text must not prevent a match. auto copies the list,
  // so references into it stay valid after the response is gone.
  auto places = Get("/api/places?search=%20rouen%20&limit=10").at("ports");
  ASSERT_FALSE(places.as_array().empty());
  const auto& rouen = places.as_array()[0].as_object();
  EXPECT_EQ(rouen.at("name"), "Rouen");
  EXPECT_EQ(rouen.at("waterway"), "Seine aval");
  EXPECT_EQ(rouen.at("country"), "FR");
  EXPECT_EQ(rouen.at("locode"), "FRURO");
  EXPECT_EQ(rouen.at("source"), "UN/LOCODE");
  // Official berths carry their label and their ISRS code as the place code.
  auto javel = Get("/api/places?search=javel").at("ports").as_array();
  ASSERT_EQ(javel.size(), 1u);
  EXPECT_EQ(javel[0].at("source"), "Quai officiel (VNF)");
  EXPECT_EQ(javel[0].at("locode"), "FRPARJAVELBERTH00000");
  // Accents and case do not matter; the prefix match comes first.
  EXPECT_EQ(Names(Get("/api/euris/ports?search=COMPIE").at("ports")).front(), "Compiègne");
  // %C3%A8 is è in UTF-8. Compiègne starts with the text and Quai de Compiègne only contains it,
  // hence this order.
  EXPECT_EQ(Names(Get("/api/euris/ports?search=Compi%C3%A8gne").at("ports")),
            (std::vector<std::string>{"Compiègne", "Quai de Compiègne"}));
  EXPECT_EQ(Get("/api/places?search=ro&limit=3").at("ports").as_array().size(), 3u);
  // An empty search is answered with an empty list, neither an error nor the whole table.
  EXPECT_TRUE(Get("/api/places?search=").at("ports").as_array().empty());
  // LIKE wildcards are searched as text.
  EXPECT_TRUE(Get("/api/places?search=%25").at("ports").as_array().empty());
  // As a LIKE wildcard the underscore would stand for the o and find Rouen.
  EXPECT_TRUE(Get("/api/places?search=R_uen").at("ports").as_array().empty());
  // A limit of zero is refused, not read as a request for no results.
  EXPECT_EQ(Get("/api/places?search=rouen&limit=0", 422).at("error").at("code"), "VALIDATION_ERROR");
}

TEST_F(ReferenceApi, LocksSearchAndNearby) {
  auto euris = Get("/api/euris/locks?search=andr&limit=15").at("locks").as_array();
  // A fragment without the accent is enough, and the limit of 15 is only an upper bound.
  ASSERT_EQ(euris.size(), 1u);
  EXPECT_EQ(euris[0].at("objectName"), "Écluse d'Andrésy");
  EXPECT_EQ(euris[0].at("waterwayName"), "Seine aval");
  EXPECT_EQ(euris[0].at("locode"), "FRADYSEIAVLOCKS00729");
  // By ISRS code too.
  EXPECT_EQ(Get("/api/euris/locks?search=FRADYSEIAV").at("locks").as_array().size(), 1u);
  auto page = Get("/api/locks?pageSize=20").at("data").as_array();
  EXPECT_EQ(page.size(), 20u);
  auto found = Get("/api/locks?search=suresnes&pageSize=15").at("data").as_array();
  // A single match is asserted so that the id taken next is certainly that of Suresnes.
  ASSERT_EQ(found.size(), 1u);
  const std::string id(found[0].at("id").as_string());
  EXPECT_EQ(id.size(), 36u);  // a UUID, so events can point at it
  // Nearby: nearest first, within the radius, the same ids.
  auto nearby = Get("/api/locks/nearby?lat=48.8700&lng=2.2290&radius_km=15&limit=15").at("data").as_array();
  // At least two results are needed for the order check below to compare anything.
  ASSERT_GE(nearby.size(), 2u);
  // Both endpoints must give the same id for a lock, so that a client can mix their results.
  EXPECT_EQ(nearby[0].at("id").as_string(), id);
  EXPECT_LT(nearby[0].at("distance_m").as_int64(), 200);
  // Distances are whole metres, so two neighbours in the list may be equal.
  for (std::size_t i = 1; i < nearby.size(); ++i)
    EXPECT_LE(nearby[i - 1].at("distance_m").as_int64(), nearby[i].at("distance_m").as_int64());
  for (const auto& l : nearby) EXPECT_LE(l.at("distance_m").as_int64(), 15000);
  EXPECT_EQ(Get("/api/locks/nearby?lat=48.87&lng=2.23&radius_km=1&limit=1").at("data").as_array().size(), 1u);
  // Three parameters are wrong at once: a latitude above 90, a longitude that is not a number and
  // a radius that is too large. The answer must name all three, not stop at the first.
  const auto bad = Get("/api/locks/nearby?lat=91&lng=abc&radius_km=500", 422).at("error").at("details").as_object();
  EXPECT_TRUE(bad.contains("lat"));
  EXPECT_TRUE(bad.contains("lng"));
  EXPECT_TRUE(bad.contains("radius_km"));
}

TEST_F(ReferenceApi, Nomenclatures) {
  auto hs = Get("/api/srs/hscode/search?q=bl%C3%A9").at("results").as_array();
  ASSERT_FALSE(hs.empty());
  // The word blé stands inside the label, so the search is not limited to the start of the name.
  EXPECT_EQ(hs[0].at("code"), "1001");
  EXPECT_EQ(hs[0].at("nst_code"), "01.1");
  EXPECT_EQ(hs[0].at("name_fr"), "Froment (blé) et méteil");
  // The same field accepts a code as well as words.
  EXPECT_EQ(Get("/api/srs/hscode/search?q=2710").at("results").as_array()[0].at("code"), "2710");
  auto adn = Get("/api/nomenclatures/adn/search?q=1202&limit=15").at("results").as_array();
  ASSERT_FALSE(adn.empty());
  EXPECT_EQ(adn[0].at("un_number"), "1202");
  EXPECT_EQ(adn[0].at("hazard_class"), "3");
  EXPECT_EQ(adn[0].at("packing_group"), "III");
  // The number of cones is a JSON number, while the UN number, class and packing group are
  // strings.
  EXPECT_EQ(adn[0].at("hazard_cones"), 0);
  auto acid = Get("/api/nomenclatures/adn/search?q=acide%20chlorhydrique").at("results").as_array();
  ASSERT_EQ(acid.size(), 1u);
  EXPECT_EQ(acid[0].at("un_number"), "1789");
  auto types = Get("/api/srs/shiptype/inland").at("results").as_array();
  // Asserted before types[0] and types[1] are read; the list is returned without any search text.
  ASSERT_GT(types.size(), 40u);
  EXPECT_EQ(types[0].at("code"), 8000);
  EXPECT_EQ(types[1].at("name_fr"), "Automoteur marchandises");
  EXPECT_EQ(types[1].at("name_de"), "Gütermotorschiff");
  auto isrs = Get("/api/isrs/search?country=FR&q=sur").at("results").as_array();
  ASSERT_FALSE(isrs.empty());
  EXPECT_EQ(isrs[0].at("isrs"), "FRSURSEIAVLOCKS00168");
  EXPECT_EQ(isrs[0].at("commune"), "Suresnes");
  EXPECT_EQ(isrs[0].at("fairway_name"), "Seine aval");
  // The text that finds Suresnes under FR finds nothing under NL, so the country really filters.
  EXPECT_TRUE(Get("/api/isrs/search?country=NL&q=sur").at("results").as_array().empty());
  auto berths = Get("/api/berths?q=quai&limit=8").at("data").as_array();
  ASSERT_FALSE(berths.empty());
  EXPECT_LE(berths.size(), 8u);
  // One letter is too short to search: the list is empty although quai, used just above, starts
  // with q.
  EXPECT_TRUE(Get("/api/berths?q=q").at("data").as_array().empty());
}

TEST_F(ReferenceApi, Locode) {
  // The whole object is compared, so an additional member would fail too; the order of the members
  // does not matter.
  EXPECT_EQ(Get("/api/locode/FRPAR"), (json::value{{"code", "FRPAR"}, {"name", "Paris"}, {"country", "FR"}}));
  EXPECT_EQ(Get("/api/locode/nlrtm").at("name"), "Rotterdam");
  // A well-formed code that is not known gives 404, while a malformed one gives 422.
  EXPECT_EQ(Get("/api/locode/FRZZZ", 404).at("error").at("code"), "NOT_FOUND");
  // In turn: too short, too long, a percent sign, a digit in the country and a 1 in the place
  // part.
  for (const char* bad : {"FRPA", "FRPARI", "FR%25AR", "F1PAR", "FRP1R"})
    EXPECT_EQ(Get(std::string("/api/locode/") + bad, 422).at("error").at("code"), "VALIDATION_ERROR") << bad;
}

TEST_F(ReferenceApi, ChartOverlaysAndNearest) {
  auto pk = Get("/api/ienc/nearest-pk?lat=49.4385&lng=1.0950");
  EXPECT_EQ(pk.at("waterway"), "Seine aval");
  EXPECT_NEAR(pk.at("km").as_double(), 242, 1);
  EXPECT_LT(pk.at("distance_m").as_int64(), 100);
  // Far from any waterway the request still succeeds and the kilometre is null, so clients must
  // test for null and not for a 404.
  EXPECT_TRUE(Get("/api/ienc/nearest-pk?lat=45.0&lng=-1.0").at("km").is_null());
  auto bridges = Get("/api/ienc/bridges?bbox=2.250,48.820,2.420,48.900&clng=2.352&clat=48.857&limit=300").at("bridges").as_array();
  ASSERT_GE(bridges.size(), 5u);
  // clng and clat set the centre from which bridges are ordered, which puts Pont Neuf first.
  EXPECT_EQ(bridges[0].at("name"), "Pont Neuf");
  // Clearance is given in centimetres: 760 is 7.60 m.
  EXPECT_EQ(bridges[0].at("clearance_cm"), 760);
  for (const auto& b : bridges) {
    EXPECT_GE(b.at("lng").as_double(), 2.25);
    EXPECT_LE(b.at("lat").as_double(), 48.90);
  }
  // The centre is optional, and the limit applies without it.
  EXPECT_EQ(Get("/api/ienc/bridges?bbox=2.250,48.820,2.420,48.900&limit=2").at("bridges").as_array().size(), 2u);
  auto marks = Get("/api/ienc/distance-marks?bbox=1.0,49.3,1.2,49.5&clng=1.095&clat=49.438").at("marks").as_array();
  ASSERT_GT(marks.size(), 10u);
  EXPECT_NEAR(marks[0].at("km").as_double(), 242, 1);
  // The corners are reversed on both axes, west 2 to east 1 and south 49 to north 48.
  EXPECT_EQ(Get("/api/ienc/distance-marks?bbox=2,49,1,48", 422).at("error").at("code"), "VALIDATION_ERROR");
  // The box itself is required; leaving it out does not mean the whole map.
  EXPECT_EQ(Get("/api/ienc/bridges", 422).at("error").at("code"), "VALIDATION_ERROR");
}

TEST_F(ReferenceApi, ChartOverlaysRefuseBadBoxesCentresAndLimits) {
  // Each query names the parameter it gets wrong.
  const std::pair<const char*, const char*> refused[] = {
      {"bbox=2.2,48.8,2.4", "bbox"},          {"bbox=2.2,48.8,2.4,48.9,3", "bbox"},
      {"bbox=nan,48.8,2.4,48.9", "bbox"},     {"bbox=2.2,48.8,inf,48.9", "bbox"},
      {"bbox=-181,48.8,2.4,48.9", "bbox"},    {"bbox=2.2,-91,2.4,48.9", "bbox"},
      {"bbox=2.2,48.8,2.4,91", "bbox"},       {"bbox=2.4,48.8,2.2,48.9", "bbox"},
      {"bbox=2.2,48.9,2.4,48.8", "bbox"},     {"bbox=2.2,48.8,2.4,48.9x", "bbox"},
      {"bbox=", "bbox"},                      {"bbox=2.2,48.8,2.4,48.9&clng=200", "clng"},
      {"bbox=2.2,48.8,2.4,48.9&clat=nan", "clat"}, {"bbox=2.2,48.8,2.4,48.9&limit=301", "limit"},
      {"bbox=2.2,48.8,2.4,48.9&limit=0", "limit"}, {"bbox=2.2,48.8,2.4,48.9&limit=ten", "limit"},
  };
  // Both endpoints must refuse the same 16 queries, which makes 32 requests.
  for (const char* path : {"/api/ienc/bridges?", "/api/ienc/distance-marks?"})
    for (const auto& [query, field] : refused) {
      auto error = Get(std::string(path) + query, 422).at("error");
      EXPECT_EQ(error.at("code"), "VALIDATION_ERROR") << path << query;
      // details is keyed by parameter name, and the failure message shows the error that came
      // instead.
      EXPECT_TRUE(error.at("details").as_object().contains(field)) << path << query << " " << error;
    }
  // At most 300, nearest the centre first.
  auto marks = Get("/api/ienc/distance-marks?bbox=0.5,48.5,2.5,49.5&clng=1.095&clat=49.438&limit=300").at("marks").as_array();
  // This box holds more marks than the limit, so exactly 300 come back. The first is still the one
  // near the centre, so the ordering must come before the cut.
  EXPECT_EQ(marks.size(), 300u);
  EXPECT_NEAR(marks[0].at("km").as_double(), 242, 1);
  auto place = Get("/api/vigie/nearest-place?lat=48.9820&lng=2.0605");
  EXPECT_EQ(place.at("place"), "Écluse d'Andrésy");
  EXPECT_EQ(place.at("place_kind"), "lock");
  // As with the kilometre, no place nearby gives a null in a successful answer.
  EXPECT_TRUE(Get("/api/vigie/nearest-place?lat=45.0&lng=-1.0").at("place").is_null());
}

TEST_F(ReferenceApi, Route) {
  // Sizes are in metres and each is optional: this request leaves out length and draught.
  auto r = Get("/api/reference/route?from=Rouen&via=Compi%C3%A8gne&to=Sens&beam_m=8&air_draught_m=5");
  ASSERT_EQ(r.at("ok"), true) << r;
  // One intermediate stop makes two legs.
  EXPECT_EQ(r.at("legs").as_array().size(), 2u);
  const auto& locks = r.at("locks").as_array();
  ASSERT_FALSE(locks.empty());
  // sequence_order counts from 1, but segment_index counts from 0, so the last lock of a route
  // with two legs has index 1.
  EXPECT_EQ(locks[0].at("sequence_order"), 1);
  EXPECT_EQ(locks[0].at("name"), "Écluse d'Amfreville-sous-les-Monts");
  EXPECT_EQ(locks.back().at("segment_index"), 1);
  EXPECT_EQ(r.at("route").at("bbox").as_array().size(), 4u);
  EXPECT_FALSE(r.at("lowest_bridge").is_null());
  auto refused = Get("/api/reference/route?from=Rouen&to=Sens&air_draught_m=6");
  // A route that cannot be sailed is a normal answer with status 200: clients have to read ok and
  // error_code. At 5 m of air draught the trip by Compiègne passed above; at 6 m a bridge stops
  // the boat.
  EXPECT_EQ(refused.at("ok"), false);
  EXPECT_EQ(refused.at("error_code"), "DIMENSIONS");
  EXPECT_EQ(refused.at("obstacles").as_array()[0].at("kind"), "bridge");
  // The lists are present but empty on a refusal, so a client can loop over them without checking
  // first.
  EXPECT_TRUE(refused.at("locks").as_array().empty());
  EXPECT_TRUE(refused.at("route").at("paths").as_array().empty());
  // The start may be given by coordinates instead of a name, and each end in its own way.
  auto by_position = Get("/api/reference/route?from_lat=49.4385&from_lng=1.0950&to=Le%20Havre");
  EXPECT_EQ(by_position.at("ok"), true);
  EXPECT_EQ(Names(by_position.at("locks")), (std::vector<std::string>{"Écluse de Tancarville"}));
  // A missing start is an invalid request, answered with 422, unlike a refused route.
  EXPECT_EQ(Get("/api/reference/route?to=Sens", 422).at("error").at("details").as_object().count("from"), 1u);
}

TEST_F(ReferenceApi, LoadReferenceReplacesTheDataset) {
  // The command, against this fixture's database: a published network replaces the demo one.
  ::setenv("HALOVARDE_DATA_DIR", svc_->data_dir().c_str(), 1);
  ::setenv("HALOVARDE_DATABASE_URL", svc_->database_url().c_str(), 1);
  const std::string published = HALOVARDE_REFERENCE_TEST_DIR "/fixtures/published";
  // The command runs inside this process and returns its exit code. The two variables set above
  // direct it to the service's database, so they must be set before this call.
  ASSERT_EQ(reference::RunLoadReference({"load-reference", published}), 0);
  // The running service takes the new dataset at its next reference read, without restart.
  auto locks = Get("/api/euris/locks?search=essai").at("locks").as_array();
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].at("locode"), "FRTSTRIV00LOCKS00150");
  // The demo lock is gone, so the load replaces the dataset and does not add to it.
  EXPECT_TRUE(Get("/api/euris/locks?search=andr").at("locks").as_array().empty());
  auto nearby = Get("/api/locks/nearby?lat=47.08&lng=4.15&radius_km=2").at("data").as_array();
  // The search by position must follow the new data too, not just the search by name.
  ASSERT_EQ(nearby.size(), 1u);
  EXPECT_EQ(nearby[0].at("name"), "Écluse d'essai");
  // A directory without a network is refused and leaves the tables as they were.
  EXPECT_EQ(reference::RunLoadReference({"load-reference", svc_->data_dir().string()}), 1);
  EXPECT_EQ(Get("/api/euris/locks?search=essai").at("locks").as_array().size(), 1u);
  // Back to the demo dataset for the other tests of this process.
  ASSERT_EQ(reference::RunLoadReference({"load-reference"}), 0);
  ::unsetenv("HALOVARDE_DATA_DIR");
  ::unsetenv("HALOVARDE_DATABASE_URL");
  // The demo lock is found again, and the next line checks that the loaded one has left the search
  // by position.
  EXPECT_EQ(Get("/api/euris/locks?search=andr").at("locks").as_array().size(), 1u);
  EXPECT_EQ(Get("/api/locks/nearby?lat=47.08&lng=4.15&radius_km=2").at("data").as_array().size(), 0u);
}

TEST_F(ReferenceApi, LockDetails) {
  const auto found = Get("/api/locks?search=m%C3%A9ricourt").at("data").as_array();
  ASSERT_EQ(found.size(), 1u);
  const std::string id(found[0].at("id").as_string());
  // The path accepts the UUID or the ISRS code, and both must lead to the same lock with the same
  // id.
  for (const std::string key : {id, std::string("FRMRCSEIAVLOCKS01243")}) {
    auto lock = Get("/api/locks/" + key);
    EXPECT_EQ(lock.at("id").as_string(), id);
    EXPECT_EQ(lock.at("name"), "Écluse de Méricourt");
    EXPECT_EQ(lock.at("waterway"), "Seine aval");
    EXPECT_EQ(lock.at("pk_km"), 124.3);
    EXPECT_EQ(lock.at("country_code"), "FR");
    EXPECT_EQ(lock.at("lock_type"), "ecluse");
    // Each chamber is an entry of its own, while length_max_m is one figure for the lock.
    EXPECT_EQ(lock.at("chambers").as_array().size(), 2u);
    EXPECT_EQ(lock.at("length_max_m"), 185.0);
    EXPECT_EQ(lock.at("vhf_channel"), "20");
    // The nearest station is an object of its own inside the answer, read here by its name.
    EXPECT_EQ(lock.at("nearest_station").at("name"), "Mantes-la-Jolie");
  }
  // A key that matches no lock is simply not found, even when it looks like neither a UUID nor an
  // ISRS code.
  EXPECT_EQ(Get("/api/locks/unknown", 404).at("error").at("code"), "NOT_FOUND");
}

}  // namespace
}  // namespace halovarde::testing
