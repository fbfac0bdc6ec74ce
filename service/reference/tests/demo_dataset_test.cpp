// Routes on the demo dataset shipped in service/reference/data, and its migration.
#include "reference/dataset_reader.h"
#include "reference/network.h"
#include "reference/route_planner.h"
#include "reference/sql_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace halovarde::reference {
namespace {

// Plans routes over the dataset found in HALOVARDE_REFERENCE_DATA_DIR and compares locks,
// distances, bridges and refusals with figures known for those waterways. The directory is read
// once for the suite, and the tests share the resulting network, planner and warnings through
// static pointers. Route turns place names and a boat into a request for the shared planner, and
// LockNames reduces its answer to names that can be compared. The last two tests look at other
// forms of the same data: tables turned back into a dataset, and the SQL of the committed
// migrations.
class DemoNetwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ReadReport report;
    Dataset ds = ReadDatasetDir(HALOVARDE_REFERENCE_DATA_DIR, &report);
    // The report is local to this function, so its warnings are copied to the heap for the first
    // test to check.
    warnings_ = new std::vector<std::string>(report.warnings);
    // The dataset is moved into the network, so ds must not be read after this line; tests reach
    // the data through dataset().
    network_ = new std::shared_ptr<const Network>(std::make_shared<const Network>(std::move(ds)));
    // release() gives up the factory's ownership, so the delete in TearDownTestSuite is what frees
    // the planner.
    planner_ = MakeGraphRoutePlanner(*network_).release();
  }
  // The planner goes first, before the suite drops its hold on the network the planner was built
  // from.
  static void TearDownTestSuite() {
    delete planner_;
    delete network_;
    delete warnings_;
  }
  // Waypoints keep the order of the names and carry no position. In the boat, metres throughout,
  // the beam comes second and the air draught last.
  static RouteResult Route(std::vector<std::string> places, BoatDimensions boat = {}) {
    RouteRequest req;
    for (auto& p : places) req.waypoints.push_back({std::nullopt, p, ""});
    req.boat = boat;
    return planner_->Plan(req);
  }
  // Route order is kept, so a comparison of names also checks the order of passage.
  static std::vector<std::string> LockNames(const RouteResult& r) {
    std::vector<std::string> names;
    for (const auto& l : r.locks) names.push_back(l.name);
    return names;
  }
  // A pointer to a shared_ptr, so the suite's hold on the network ends in TearDownTestSuite and
  // not at static destruction.
  static inline std::shared_ptr<const Network>* network_ = nullptr;
  static inline RoutePlanner* planner_ = nullptr;
  static inline std::vector<std::string>* warnings_ = nullptr;
};

TEST_F(DemoNetwork, ReadsWithoutWarningsAndEveryLockIsOnTheNetwork) {
  EXPECT_TRUE(warnings_->empty()) << (warnings_->empty() ? "" : warnings_->front());
  const Network& net = **network_;
  // A node index of zero or more counts as being on the network; a negative one fails and prints
  // the lock's name.
  for (std::size_t i = 0; i < net.dataset().locks.size(); ++i)
    EXPECT_GE(net.NodeOfLock(static_cast<int>(i)), 0) << net.dataset().locks[i].name;
  for (const auto& w : net.dataset().waterways) EXPECT_FALSE(w.source.empty()) << w.id;
  for (const auto& l : net.dataset().locks) EXPECT_FALSE(l.source.empty()) << l.name;
  for (const auto& b : net.dataset().bridges) EXPECT_FALSE(b.source.empty()) << b.name;
}

TEST_F(DemoNetwork, ParisToRouenPassesTheSeineLocksInOrder) {
  const RouteResult r = Route({"Port de Paris – Gennevilliers", "Rouen"});
  ASSERT_TRUE(r.ok) << r.error_message;
  // The whole list must match: an extra, missing or swapped lock fails.
  EXPECT_EQ(LockNames(r), (std::vector<std::string>{"Écluse de Chatou", "Écluse d'Andrésy", "Écluse de Méricourt",
                                                    "Écluse de Notre-Dame-de-la-Garenne",
                                                    "Écluse d'Amfreville-sous-les-Monts"}));
  // Gennevilliers lies near PK 30 and Rouen near PK 242: the distance follows the kilometres.
  EXPECT_NEAR(r.distance_km, 212, 15);
  // Starts at 1 because each lock is compared with the one before it. Sequence numbers count from
  // 1, so index 1 must carry sequence 2.
  for (std::size_t i = 1; i < r.locks.size(); ++i) {
    EXPECT_GT(r.locks[i].eta_minutes, r.locks[i - 1].eta_minutes);
    EXPECT_GT(r.locks[i].distance_from_start_km, r.locks[i - 1].distance_from_start_km);
    EXPECT_EQ(r.locks[i].sequence, static_cast<int>(i) + 1);
  }
  // At a steady 14 km/h, 212 km take about 909 minutes; the planned duration must be longer than
  // sailing time at that speed.
  EXPECT_GT(r.duration_minutes, r.distance_km / 14 * 60);
  // Two waypoints give one path, and its presence is asserted before paths[0] is read.
  ASSERT_EQ(r.paths.size(), 1u);
  EXPECT_GT(r.paths[0].size(), 20u);
  ASSERT_TRUE(r.bbox);
  EXPECT_LT(r.bbox->west, 1.1);
  EXPECT_GT(r.bbox->east, 2.25);
  // From the heart of Paris the route also passes Suresnes, first.
  const RouteResult from_paris = Route({"Quai de Javel-Bas", "Rouen"});
  ASSERT_TRUE(from_paris.ok);
  EXPECT_EQ(from_paris.locks.front().name, "Écluse de Suresnes");
  // The five locks of the route from Gennevilliers, plus Suresnes.
  EXPECT_EQ(from_paris.locks.size(), 6u);
}

TEST_F(DemoNetwork, BoatTooWideForFreycinetLocksIsRoutedAroundOrRefused) {
  auto uses = [](const RouteResult& r, const std::string& waterway) {
    return std::find(r.waterway_ids.begin(), r.waterway_ids.end(), waterway) != r.waterway_ids.end();
  };
  // A Freycinet barge reaches Cambrai by the Saint-Quentin canal.
  const RouteResult small = Route({"Compiègne", "Cambrai"}, {38.0, 5.05, 1.8, 3.5});
  ASSERT_TRUE(small.ok) << small.error_message;
  EXPECT_TRUE(uses(small, "FR-CSQ"));
  EXPECT_EQ(small.locks.size(), 6u + 35u);
  // Wider than its 5.20 m locks: refused, with the locks and canals that stop it.
  const RouteResult wide = Route({"Compiègne", "Cambrai"}, {38.0, 5.70, 2.2, 3.5});
  ASSERT_FALSE(wide.ok);
  EXPECT_EQ(wide.error_code, "DIMENSIONS");
  // rfind with position 0 can match only at the start, so this is a prefix test; the obstacles
  // named after the colon are left free.
  EXPECT_EQ(wide.error_message.rfind("Aucun itinéraire de « Compiègne » à « Cambrai » ne convient au bateau : ", 0), 0u)
      << wide.error_message;
  bool lock_beam = false;
  // One matching obstacle is enough, whatever else stops the boat. The limits are compared
  // exactly, so they must arrive as the same doubles as the literals.
  for (const auto& o : wide.obstacles)
    lock_beam |= o.kind == "lock" && o.dimension == "beam" && o.limit_m == 5.2 && o.boat_m == 5.7;
  EXPECT_TRUE(lock_beam);
  // The Bassin Rond is reached by the Canal du Nord whatever the width up to 6 m.
  RouteRequest req;
  // The second waypoint is given by position, with an empty name; its text goes into the third
  // field.
  req.waypoints = {{std::nullopt, "Compiègne", ""}, {LonLat{3.3050, 50.2900}, "", "Bassin Rond"}};
  req.boat = {38.0, 5.70, 2.2, 3.5};
  const RouteResult north = planner_->Plan(req);
  ASSERT_TRUE(north.ok) << north.error_message;
  EXPECT_TRUE(uses(north, "FR-CDN"));
  // The same 5.70 m beam was refused above by 5.20 m locks, so this route must keep off that
  // canal.
  EXPECT_FALSE(uses(north, "FR-CSQ"));
}

TEST_F(DemoNetwork, LowestBridgeIsReportedAndABoatTooHighIsRefused) {
  const RouteResult r = Route({"Quai de Javel-Bas", "Rouen"}, {110, 11.4, 3.0, 6.5});
  ASSERT_TRUE(r.ok) << r.error_message;
  ASSERT_TRUE(r.lowest_bridge);
  EXPECT_EQ(r.lowest_bridge->name, "Pont d'Oissel (voie ferrée)");
  // Clearances are in centimetres and boat sizes in metres: 700 cm leaves 50 cm above an air
  // draught of 6.5 m.
  EXPECT_EQ(r.lowest_bridge->clearance_cm, 700);
  // The lifting bridge of Rouen is passed but sets no limit.
  bool lifting = false;
  for (const auto& b : r.bridges) lifting |= b.movable;
  EXPECT_TRUE(lifting);
  // The same trip with 7.2 m of air draught is 20 cm too high for the 7.00 m bridge.
  const RouteResult high = Route({"Quai de Javel-Bas", "Rouen"}, {110, 11.4, 3.0, 7.2});
  ASSERT_FALSE(high.ok);
  EXPECT_EQ(high.obstacles.front().kind, "bridge");
  // The message is French, with a decimal comma and two decimals, so 7.2 must be printed as 7,20.
  EXPECT_NE(high.error_message.find("hauteur libre de 7,00 m, inférieure au tirant d'air de 7,20 m"),
            std::string::npos)
      << high.error_message;
}

TEST_F(DemoNetwork, StopsInOrderMakeTheSegments) {
  const RouteResult direct = Route({"Rouen", "Montereau-Fault-Yonne"});
  ASSERT_TRUE(direct.ok) << direct.error_message;
  // Two waypoints make a single leg, numbered 0.
  for (const auto& l : direct.locks) EXPECT_EQ(l.segment_index, 0);
  // Through Compiègne: the Oise both ways, its locks in leg 1 and again in leg 2.
  const RouteResult via = Route({"Rouen", "Compiègne", "Montereau-Fault-Yonne"});
  ASSERT_TRUE(via.ok) << via.error_message;
  ASSERT_EQ(via.legs.size(), 2u);
  // Compiègne lies about 100 km up the Oise from the confluence, so going there and back adds
  // about 200 km, well over 150.
  EXPECT_GT(via.distance_km, direct.distance_km + 150);
  int leg0 = 0, leg1 = 0;
  // The conditional picks which counter to increment. A segment other than 0 counts as leg 1,
  // which holds because two legs were asserted above.
  for (const auto& l : via.locks) (l.segment_index == 0 ? leg0 : leg1)++;
  EXPECT_EQ(leg0, via.legs[0].lock_count);
  EXPECT_EQ(leg1, via.legs[1].lock_count);
  EXPECT_GT(leg0, 0);
  EXPECT_GT(leg1, 0);
  // Locks are listed leg by leg, so leg0 - 1 is the last of the first leg and leg0 the first of
  // the second. The same lock appears twice because the boat passes it twice.
  EXPECT_EQ(via.locks[leg0 - 1].name, "Écluse de Venette");
  EXPECT_EQ(via.locks[leg0].name, "Écluse de Venette");
  EXPECT_NEAR(via.distance_km, via.legs[0].distance_km + via.legs[1].distance_km, 1e-9);
  // Swapping the stops changes the legs.
  const RouteResult swapped = Route({"Rouen", "Sens", "Compiègne"});
  ASSERT_TRUE(swapped.ok);
  // The stops are visited as given, with no reordering to shorten the trip: the first lock belongs
  // to leg 0 and the last to leg 1.
  EXPECT_EQ(swapped.locks.front().segment_index, 0);
  EXPECT_EQ(swapped.locks.back().segment_index, 1);
}

TEST_F(DemoNetwork, RhineToAmsterdamThroughTheDutchLocks) {
  const RouteResult r = Route({"Duisburg-Ruhrort", "Amsterdam"}, {135, 11.45, 2.5, 9.0});
  ASSERT_TRUE(r.ok) << r.error_message;
  EXPECT_EQ(LockNames(r), (std::vector<std::string>{"Prins Bernhardsluizen", "Prinses Irenesluizen"}));
  // Rhine km 780 to Tiel (about Waal km 915), then the canal's 72 km.
  EXPECT_NEAR(r.distance_km, 135 + 72, 10);
  // The French and Dutch waters meet through the Scheldt: Rouen to Rotterdam by the Canal du
  // Nord, Ghent and Antwerp.
  const RouteResult across = Route({"Rouen", "Rotterdam"}, {85, 5.9, 2.2, 4.0});
  ASSERT_TRUE(across.ok) << across.error_message;
  // Presence alone is checked here, not the order of the waterways or the others in between.
  for (const char* w : {"FR-OISE", "FR-CDN", "FR-ESCAUT-GG", "BE-ZEESCHELDE", "NL-SRK", "NL-NOORD"})
    EXPECT_NE(std::find(across.waterway_ids.begin(), across.waterway_ids.end(), w), across.waterway_ids.end()) << w;
  EXPECT_EQ(LockNames(across).back(), "Volkeraksluizen");
  EXPECT_FALSE(Route({"Atlantis", "Rouen"}).ok);
  // An unknown name comes back as a failed result with its own code, distinct from DIMENSIONS.
  EXPECT_EQ(Route({"Atlantis", "Rouen"}).error_code, "UNKNOWN_PLACE");
}

TEST_F(DemoNetwork, LookUps) {
  const Network& net = **network_;
  // Kilometre point near Rouen's quays, on the Seine.
  auto snap = net.Snap({1.0950, 49.4385});
  ASSERT_TRUE(snap);
  // snap->waterway is an index into the dataset's waterways, not an id.
  EXPECT_EQ(net.dataset().waterways[snap->waterway].id, "FR-SEINE-AVAL");
  EXPECT_NEAR(snap->km, 242, 1.5);
  // Distance along the axis: Andrésy to Méricourt, PK 72.9 to 124.3.
  auto d = net.DistanceAlongAxis(net.FindLock("FRADYSEIAVLOCKS00729")->position,
                                 net.FindLock("FRMRCSEIAVLOCKS01243")->position);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->same_waterway);
  // Both locks are on one axis, so the distance is the difference of their kilometres: 124.3 -
  // 72.9 = 51.4.
  EXPECT_NEAR(d->distance_km, 51.4, 0.05);
  // Across waterways: Compiègne (Oise PK about 4) to the confluence (PK 104.3) then Andrésy.
  auto across = net.DistanceAlongAxis({2.8260, 49.4180}, net.FindLock("FRADYSEIAVLOCKS00729")->position);
  ASSERT_TRUE(across);
  EXPECT_FALSE(across->same_waterway);
  // The start uses the kilometre it was snapped to. With about 4 the sum is 100.3 km on the Oise
  // plus 2.9 km on the Seine, 103.2 in all.
  EXPECT_NEAR(across->distance_km, (104.3 - across->from.km) + (72.9 - 70.0), 0.5);
  auto places = net.NearestPlaces({2.0610, 48.9815}, 3, 5000);
  ASSERT_FALSE(places.empty());
  // The kind must be checked first: it tells which list of the dataset the index refers to.
  EXPECT_EQ(places.front().kind, "lock");
  EXPECT_EQ(net.dataset().locks[places.front().index].name, "Écluse d'Andrésy");
  // Alternatives of Chatou: Bougival, on the other arm, first.
  const int chatou = net.LockIndex("FRCHTSEIAVLOCKS00369");
  auto alternatives = net.LockAlternatives(chatou, 30000, "", 5);
  ASSERT_FALSE(alternatives.empty());
  EXPECT_EQ(net.dataset().locks[alternatives.front().lock].name, "Écluse de Bougival");
  // The text narrows the list to locks that match it, here a fragment in lower case.
  EXPECT_TRUE(net.LockAlternatives(chatou, 30000, "bougi", 5).size() == 1);
  // Kilometre marks of Paris, whole kilometres, nearest to the centre first.
  const BBox paris{2.25, 48.82, 2.42, 48.90};
  auto marks = net.KmMarksInBox(paris, {2.3522, 48.8566}, 500);
  ASSERT_GT(marks.size(), 10u);
  EXPECT_LT(HaversineM(marks.front().position, {2.3522, 48.8566}), 2000);
  // A value equal to its own rounding is a whole kilometre.
  for (const auto& m : marks) EXPECT_EQ(m.km, std::round(m.km));
  auto bridges = net.BridgesInBox(paris, {2.3522, 48.8566}, 3);
  ASSERT_EQ(bridges.size(), 3u);
  // The results are indices into the dataset's bridges, nearest to the given centre first.
  EXPECT_EQ(net.dataset().bridges[bridges.front()].name, "Pont Neuf");
}

TEST_F(DemoNetwork, TablesRoundTripGiveTheSameRoutes) {
  const Network& net = **network_;
  // Each step builds a new object, so the second network owes its content to the tables alone.
  auto rebuilt = std::make_shared<const Network>(DatasetFromTables(DatasetToTables(net.dataset())));
  const auto planner = MakeGraphRoutePlanner(rebuilt);
  RouteRequest req;
  req.waypoints = {{std::nullopt, "Le Havre", ""}, {std::nullopt, "Sens", ""}};
  const RouteResult a = planner_->Plan(req), b = planner->Plan(req);
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok);
  // 1e-6 km is one millimetre.
  EXPECT_NEAR(a.distance_km, b.distance_km, 1e-6);
  EXPECT_EQ(LockNames(a), LockNames(b));
  // An equal node count also covers parts of the network that this one route does not touch.
  EXPECT_EQ(rebuilt->nodes().size(), net.nodes().size());
}

TEST(DemoMigration, MatchesTheDataFiles) {
  // The demo migrations are generated from the data files; regenerate them with
  //   halovarde-reference-tool sql service/reference/data > service/migrations/0101_reference_demo.sql
  //   halovarde-reference-tool sql-gates service/reference/data > service/migrations/0521_reference_demo_lock_gates.sql
  const auto tables = DatasetToTables(ReadDatasetDir(HALOVARDE_REFERENCE_DATA_DIR));
  // The flag tells which side of the split at kLockGatesTable a file holds, so the two files
  // complement each other.
  const std::pair<const char*, bool> migrations[] = {{"0101_reference_demo.sql", false},
                                                     {"0521_reference_demo_lock_gates.sql", true}};
  for (const auto& [file, gates] : migrations) {
    // Binary mode keeps line endings as they are stored, since the comparison below is byte for
    // byte.
    std::ifstream in(std::string(HALOVARDE_MIGRATIONS_DIR "/") + file, std::ios::binary);
    ASSERT_TRUE(in) << "migration absente : " << file;
    std::stringstream committed;
    committed << in.rdbuf();
    const std::string expected = TablesToSql(SelectTables(tables, {kLockGatesTable}, gates));
    const std::string text = committed.str();
    // The comparison runs from the first DELETE FROM to the end of the file, so the header above
    // it may differ from the generated text.
    const auto body = text.find("DELETE FROM");
    ASSERT_NE(body, std::string::npos) << file;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both SQL texts in full.
    EXPECT_TRUE(text.substr(body) == expected) << "service/migrations/" << file << " ne correspond plus aux fichiers de données";
  }
}

}  // namespace
}  // namespace halovarde::reference
