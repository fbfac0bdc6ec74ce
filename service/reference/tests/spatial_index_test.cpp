// The spatial look-ups against brute-force scans on random points.
#include "reference/grid_dataset.h"
#include "reference/network.h"
#include "reference/spatial_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace halovarde::reference {
namespace {

// Coordinates come from the generator the caller passes in, so a fixed seed fixes the sequence;
// the tests draw fixture and queries from one generator, and moving one draw changes all later
// ones.
std::vector<LonLat> RandomPoints(std::mt19937& rng, std::size_t n, double lon0, double lon1, double lat0,
                                 double lat1) {
  std::uniform_real_distribution<double> lon(lon0, lon1), lat(lat0, lat1);
  std::vector<LonLat> out(n);
  for (auto& p : out) p = {lon(rng), lat(rng)};
  return out;
}

TEST(PointIndex, NearestWithinAndBoxAgreeWithAScan) {
  std::mt19937 rng(11);
  const auto points = RandomPoints(rng, 3000, -1, 7, 46, 53);
  const PointIndex index(points);
  // The query box reaches half a degree past the points on each side, so some queries start
  // outside the indexed area.
  for (const LonLat q : RandomPoints(rng, 300, -1.5, 7.5, 45.5, 53.5)) {
    std::vector<std::pair<double, int>> all;
    for (std::size_t i = 0; i < points.size(); ++i) all.emplace_back(HaversineM(q, points[i]), static_cast<int>(i));
    // Pairs sort by distance first and by index on a tie, which gives the scan one definite order.
    std::sort(all.begin(), all.end());
    const auto nearest = index.Nearest(q, 5);
    ASSERT_EQ(nearest.size(), 5u);
    // Distances are compared rather than items, so two equally near points may come back in either
    // order.
    for (int k = 0; k < 5; ++k) ASSERT_NEAR(nearest[k].distance_m, all[k].first, 1e-6);
    const double radius = 15000;
    const auto within = index.Within(q, radius);
    // A point exactly at the radius counts as within it.
    const auto expected = std::count_if(all.begin(), all.end(), [&](auto& a) { return a.first <= radius; });
    ASSERT_EQ(static_cast<long>(within.size()), expected);
    // Items are compared position by position, so Within has to return its hits nearest first, not
    // merely the right set.
    for (std::size_t k = 0; k < within.size(); ++k) ASSERT_EQ(within[k].item, all[k].second);
    const BBox box{q.lon - 0.3, q.lat - 0.2, q.lon + 0.3, q.lat + 0.2};
    auto in_box = index.InBox(box);
    // The scan below collects indices in ascending order; sorting the answer makes this a
    // comparison of sets.
    std::sort(in_box.begin(), in_box.end());
    std::vector<int> scan;
    for (std::size_t i = 0; i < points.size(); ++i)
      if (box.Contains(points[i])) scan.push_back(static_cast<int>(i));
    ASSERT_EQ(in_box, scan);
  }
  // All points lie north of 46°, more than 5,000 km from this query, so a bound of 1,000 leaves
  // nothing.
  EXPECT_TRUE(index.Nearest({0, 0}, 3, 1000).empty());
  // A default-constructed index holds no points and answers with an empty list.
  EXPECT_TRUE(PointIndex().Nearest({0, 0}, 3).empty());
}

TEST(SegmentIndex, NearestSegmentAgreesWithAScan) {
  std::mt19937 rng(5);
  // Random polylines of 2 to 30 vertices, short steps as on a waterway axis.
  std::vector<std::vector<LonLat>> lines;
  std::uniform_real_distribution<double> step(-0.02, 0.02);
  std::uniform_int_distribution<int> count(2, 30);
  for (const LonLat start : RandomPoints(rng, 400, 0, 6, 47, 52)) {
    std::vector<LonLat> line{start};
    // The start is already in the line, so a count of 2 adds one vertex and 30 adds 29; each line
    // has at least one segment.
    for (int v = count(rng); v > 1; --v) line.push_back({line.back().lon + step(rng), line.back().lat + step(rng)});
    lines.push_back(std::move(line));
  }
  const SegmentIndex index(lines);
  for (const LonLat q : RandomPoints(rng, 300, -0.5, 6.5, 46.5, 52.5)) {
    double best = 1e18;
    int best_line = -1;
    std::vector<double> per_line;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      double line_best = 1e18;
      for (std::size_t s = 1; s < lines[l].size(); ++s)
        line_best = std::min(line_best, DistanceToSegmentM(q, lines[l][s - 1], lines[l][s]));
      per_line.push_back(line_best);
      // The strict comparison keeps the lowest line number on a tie.
      if (line_best < best) best = line_best, best_line = static_cast<int>(l);
    }
    const auto hit = index.Nearest(q, 1, 1e9, false);
    ASSERT_EQ(hit.size(), 1u);
    ASSERT_NEAR(hit[0].distance_m, best, 1e-6);
    // The item of a hit is the line's position in `lines`, not the number of a segment.
    ASSERT_EQ(hit[0].item, best_line);
    std::sort(per_line.begin(), per_line.end());
    // With true, a line may appear once only: the expected values are the three smallest per-line
    // minima, so a second close segment of the nearest line must not take a place.
    const auto three = index.Nearest(q, 3, 1e9, true);
    ASSERT_EQ(three.size(), 3u);
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(three[k].distance_m, per_line[k], 1e-6);
    // Bounded search: nothing beyond max_m.
    for (const auto& h : index.Nearest(q, 10, 3000, true)) ASSERT_LE(h.distance_m, 3000);
  }
}

TEST(Network, NearestKilometreAndPlaceAgreeWithAScan) {
  GridSpec shape;
  shape.rows = 20;
  shape.cols = 20;
  shape.spacing_m = 2000;
  Grid grid = MakeGrid(shape);
  // Ports at random spots, a lock on a few crossings, to exercise the place index.
  std::mt19937 rng(3);
  const auto spots = RandomPoints(rng, 60, 2.0, 2.5, 48.0, 48.33);
  for (std::size_t i = 0; i < spots.size(); ++i) {
    Port p;
    p.id = "p" + std::to_string(i);
    p.name = "Port " + std::to_string(i);
    p.position = spots[i];
    grid.dataset.ports.push_back(p);
  }
  // The dataset is moved into the network, so the checks below read the waterways back through
  // net.dataset(); the port positions are still at hand in `spots`.
  const Network net(std::move(grid.dataset));
  for (const LonLat q : RandomPoints(rng, 300, 1.98, 2.55, 47.98, 48.36)) {
    const auto snap = net.Snap(q, 1e9);
    ASSERT_TRUE(snap);
    double best = 1e18;
    for (const auto& w : net.dataset().waterways)
      best = std::min(best, DistanceToSegmentM(q, w.axis[0], w.axis[1]));
    ASSERT_NEAR(snap->distance_m, best, 1e-6);
    // Half a metre is allowed here because the haversine distance to the snapped point is set
    // against the segment distance, two separate calculations.
    ASSERT_NEAR(HaversineM(snap->point, q), best, 0.5);
    // The kilometre of an axis without a scale is its length from the start.
    const auto& axis = net.dataset().waterways[snap->waterway].axis;
    ASSERT_NEAR(snap->km * 1000, HaversineM(axis[0], snap->point), 0.5);
    const auto places = net.NearestPlaces(q, 1, 1e9);
    ASSERT_EQ(places.size(), 1u);
    double nearest_port = 1e18;
    for (const LonLat s : spots) nearest_port = std::min(nearest_port, HaversineM(q, s));
    ASSERT_NEAR(places[0].distance_m, nearest_port, 1e-6);
  }
}

}  // namespace
}  // namespace halovarde::reference
