// Reading a network as an authority publishes it: Lambert-93 coordinates, its own property
// names mapped by the manifest, a waterway in several pieces, kilometre points as a layer,
// chambers as text, clearances in metres, delimited tables with other columns.
#include "reference/dataset_reader.h"
#include "reference/network.h"
#include "reference/route_planner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halovarde::reference {
namespace {

const std::filesystem::path kPublished = HALOVARDE_REFERENCE_TEST_DIR "/fixtures/published";

bool Mentions(const ReadReport& r, const std::string& text) {
  for (const auto& w : r.warnings)
    if (w.find(text) != std::string::npos) return true;
  return false;
}

TEST(DatasetReader, ReadsAPublishedNetworkThroughTheManifest) {
  ReadReport report;
  const Dataset ds = ReadDatasetDir(kPublished, &report);
  ASSERT_EQ(ds.waterways.size(), 2u);
  const Waterway& river = ds.waterways[0];
  EXPECT_EQ(river.id, "RIV");
  EXPECT_EQ(river.name, "Rivière d'essai");
  EXPECT_EQ(river.country, "FR");
  EXPECT_EQ(river.max_beam_m, 11.4);
  EXPECT_EQ(river.source, "jeu d'essai");
  // Two pieces, the second reversed, chained into one axis from 4.00 E to 4.20 E.
  ASSERT_EQ(river.axis.size(), 5u);
  EXPECT_NEAR(river.axis.front().lon, 4.00, 1e-7);
  EXPECT_NEAR(river.axis.front().lat, 47.00, 1e-7);
  EXPECT_NEAR(river.axis.back().lon, 4.20, 1e-7);
  EXPECT_EQ(ds.waterways[1].source, "jeu d'essai (défaut)");
  // Kilometre points: 12 and 32 kept, 99 out of sequence dropped.
  ASSERT_EQ(river.km_anchors.size(), 2u);
  EXPECT_DOUBLE_EQ(river.km_anchors[0].km, 12);
  EXPECT_DOUBLE_EQ(river.km_anchors[1].km, 32);
  EXPECT_TRUE(Mentions(report, "hors séquence"));
  EXPECT_TRUE(Mentions(report, "géométrie absente"));
  EXPECT_TRUE(Mentions(report, "nom absent"));
  // Locks: chambers from text, waterway found by position, ids stable from the ISRS code.
  ASSERT_EQ(ds.locks.size(), 2u);
  const Lock& lock = ds.locks[0];
  EXPECT_EQ(lock.waterway_id, "RIV");
  ASSERT_EQ(lock.chambers.size(), 2u);
  EXPECT_DOUBLE_EQ(lock.chambers[1].length_m, 40.5);
  EXPECT_DOUBLE_EQ(lock.chambers[1].width_m, 6);
  EXPECT_EQ(lock.isrs, "FRTSTRIV00LOCKS00150");
  EXPECT_EQ(lock.phone, "01 02 03 04 05");
  ASSERT_TRUE(lock.pk_km);
  EXPECT_GT(*lock.pk_km, 12);
  EXPECT_LT(*lock.pk_km, 32);
  EXPECT_EQ(ds.locks[1].waterway_id, "CAN");  // from the basin polygon's centre
  EXPECT_EQ(lock.id, ReadDatasetDir(kPublished).locks[0].id);
  // Bridges: metres scaled to centimetres, "oui" read as movable.
  ASSERT_EQ(ds.bridges.size(), 2u);
  EXPECT_EQ(ds.bridges[0].clearance_cm, 425);
  EXPECT_FALSE(ds.bridges[0].movable);
  EXPECT_TRUE(ds.bridges[1].movable);
  // Tables: mapped columns, quoted delimiters, rows without a key skipped.
  ASSERT_EQ(ds.adn.size(), 2u);
  EXPECT_EQ(ds.adn[0].proper_shipping_name_fr, "GAZOLE; CARBURANT DIESEL");
  EXPECT_EQ(ds.adn[0].code, "1202-III");
  EXPECT_EQ(ds.adn[1].hazard_cones, 1);
  ASSERT_EQ(ds.locodes.size(), 2u);
  EXPECT_EQ(ds.locodes[1].code, "NLRTM");
}

TEST(DatasetReader, ThePublishedNetworkRoutes) {
  auto net = std::make_shared<const Network>(ReadDatasetDir(kPublished));
  const auto planner = MakeGraphRoutePlanner(net);
  RouteRequest req;
  req.waypoints = {{LonLat{4.20, 47.10}, "", "amont"}, {LonLat{4.05, 47.15}, "", "canal"}};
  RouteResult r = planner->Plan(req);
  ASSERT_TRUE(r.ok) << r.error_message;
  ASSERT_EQ(r.locks.size(), 2u);
  EXPECT_EQ(r.locks[0].name, "Écluse d'essai");
  EXPECT_EQ(r.locks[1].name, "Écluse du canal");
  EXPECT_EQ(r.waterway_ids, (std::vector<std::string>{"RIV", "CAN"}));
  req.boat.air_draught_m = 4.5;
  r = planner->Plan(req);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.obstacles.front().name, "Pont d'essai");
}

class BadManifest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("halovarde-ref-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::string Error() {
    try {
      ReadDatasetDir(dir_);
    } catch (const DatasetError& e) {
      return e.what();
    }
    return "";
  }
  std::filesystem::path dir_;
};

TEST_F(BadManifest, IsRefusedWithTheReason) {
  EXPECT_NE(Error().find("manifest.json"), std::string::npos);
  Write("manifest.json", "{\"layers\": {\"waterways\": {\"file\": \"../../etc/passwd\"}}}");
  EXPECT_NE(Error().find("hors du dossier"), std::string::npos);
  Write("manifest.json", "{\"layers\": {\"waterways\": {\"file\": \"w.geojson\", \"crs\": \"EPSG:28992\"}}}");
  EXPECT_NE(Error().find("non pris en charge"), std::string::npos);
  Write("manifest.json", "{\"layers\": {\"waterways\": {\"file\": \"w.geojson\"}}}");
  Write("w.geojson", "{\"type\": \"FeatureCollection\", \"features\": [");
  EXPECT_NE(Error().find("JSON invalide"), std::string::npos);
  Write("w.geojson", "{\"type\": \"FeatureCollection\"}");
  EXPECT_NE(Error().find("features"), std::string::npos);
}

}  // namespace
}  // namespace halovarde::reference
