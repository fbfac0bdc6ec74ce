// Spatial look-ups over the reference: R-trees (Boost.Geometry) over points and polyline
// segments. Distances are great-circle metres; nearest queries work on unit-sphere vectors,
// where the straight chord orders points exactly as the arc does. Boxes are in degrees.
// Built once, then read-only: concurrent queries are safe.
#pragma once
#include "reference/geo.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace halovarde::reference {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

struct IndexHit {
  int item = -1;       // position of the point, or of the line for segments
  int segment = -1;    // segment within the line (segments only)
  double t = 0;        // fraction along the segment (segments only)
  double distance_m = 0;
};

class PointIndex {
 public:
  PointIndex() = default;
  explicit PointIndex(const std::vector<LonLat>& points);

  // Up to `k` nearest points within `max_m`, nearest first.
  std::vector<IndexHit> Nearest(LonLat p, std::size_t k,
                                double max_m = std::numeric_limits<double>::infinity()) const;
  // Every point within `radius_m`, nearest first.
  std::vector<IndexHit> Within(LonLat p, double radius_m) const;
  // Every point inside the box (any order).
  std::vector<int> InBox(const BBox& box) const;
  std::size_t size() const { return points_.size(); }

 private:
  using P3 = bg::model::point<double, 3, bg::cs::cartesian>;
  using P2 = bg::model::point<double, 2, bg::cs::cartesian>;
  std::vector<LonLat> points_;
  bgi::rtree<std::pair<P3, int>, bgi::quadratic<16>> sphere_;
  bgi::rtree<std::pair<P2, int>, bgi::quadratic<16>> flat_;
};

class SegmentIndex {
 public:
  SegmentIndex() = default;
  // Indexes every segment of every line (lines of fewer than two points add nothing).
  explicit SegmentIndex(const std::vector<std::vector<LonLat>>& lines);

  // Up to `k` nearest segments within `max_m`, nearest first; with `one_per_line` only the
  // nearest segment of each line counts.
  std::vector<IndexHit> Nearest(LonLat p, std::size_t k, double max_m, bool one_per_line) const;

 private:
  using P3 = bg::model::point<double, 3, bg::cs::cartesian>;
  using Box3 = bg::model::box<P3>;
  struct Seg {
    int line, segment;
    Vec3 a, b;
  };
  std::vector<Seg> segments_;
  bgi::rtree<std::pair<Box3, int>, bgi::quadratic<16>> tree_;
};

}  // namespace halovarde::reference
