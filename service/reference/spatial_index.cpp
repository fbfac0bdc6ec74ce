/*
 * Answers nearest, radius and box queries over points and line segments. Both indexes turn degrees
 * into unit-sphere vectors, let an R-tree pick candidates with cubes or chords, then measure each
 * candidate in metres and drop those beyond the limit. Tree values are positions in points_ or
 * segments_, so these vectors must keep the order they had when the trees were built. Sorting by
 * distance and then by item makes the answers repeatable when distances tie.
 */
#include "reference/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace halovarde::reference {

// Each point enters two trees under the same number: as a unit vector for distances and as flat
// longitude and latitude for InBox. The trees are built from whole ranges, which lets Boost pack
// them at once and not insert point by point.
PointIndex::PointIndex(const std::vector<LonLat>& points) : points_(points) {
  std::vector<std::pair<P3, int>> sphere;
  std::vector<std::pair<P2, int>> flat;
  sphere.reserve(points.size());
  flat.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec3 v = ToUnit(points[i]);
    sphere.emplace_back(P3(v[0], v[1], v[2]), static_cast<int>(i));
    flat.emplace_back(P2(points[i].lon, points[i].lat), static_cast<int>(i));
  }
  sphere_ = decltype(sphere_)(sphere.begin(), sphere.end());
  flat_ = decltype(flat_)(flat.begin(), flat.end());
}

std::vector<IndexHit> PointIndex::Nearest(LonLat p, std::size_t k, double max_m) const {
  std::vector<IndexHit> hits;
  if (k == 0 || points_.empty()) return hits;
  const Vec3 v = ToUnit(p);
  // The tree gives the k nearest by chord, and max_m is applied afterwards. This loses nothing: if
  // one of the k lies too far, so does every point beyond it.
  for (auto it = sphere_.qbegin(bgi::nearest(P3(v[0], v[1], v[2]), static_cast<unsigned>(k)));
       it != sphere_.qend(); ++it) {
    const double d = HaversineM(p, points_[it->second]);
    if (d <= max_m) hits.push_back({it->second, -1, 0, d});
  }
  std::sort(hits.begin(), hits.end(), [](const IndexHit& a, const IndexHit& b) {
    return a.distance_m < b.distance_m || (a.distance_m == b.distance_m && a.item < b.item);
  });
  return hits;
}

std::vector<IndexHit> PointIndex::Within(LonLat p, double radius_m) const {
  std::vector<IndexHit> hits;
  const Vec3 v = ToUnit(p);
  // The radius becomes a chord on the unit sphere, about 0.000314 for 2000 m, and is widened a
  // little so that rounding cannot drop a point on the edge.
  const double r = ArcMToChord(radius_m) * 1.0000001 + 1e-12;
  bg::model::box<P3> box(P3(v[0] - r, v[1] - r, v[2] - r), P3(v[0] + r, v[1] + r, v[2] + r));
  for (auto it = sphere_.qbegin(bgi::intersects(box)); it != sphere_.qend(); ++it) {
    const double d = HaversineM(p, points_[it->second]);
    // The cube's corners reach beyond the radius, so the true distance decides.
    if (d <= radius_m) hits.push_back({it->second, -1, 0, d});
  }
  std::sort(hits.begin(), hits.end(), [](const IndexHit& a, const IndexHit& b) {
    return a.distance_m < b.distance_m || (a.distance_m == b.distance_m && a.item < b.item);
  });
  return hits;
}

// Longitude is x and latitude is y. covered_by includes points on the border, which `within` would
// leave out.
std::vector<int> PointIndex::InBox(const BBox& box) const {
  std::vector<int> out;
  bg::model::box<P2> b(P2(box.west, box.south), P2(box.east, box.north));
  for (auto it = flat_.qbegin(bgi::covered_by(b)); it != flat_.qend(); ++it)
    out.push_back(it->second);
  return out;
}

SegmentIndex::SegmentIndex(const std::vector<std::vector<LonLat>>& lines) {
  std::vector<std::pair<Box3, int>> boxes;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (std::size_t s = 1; s < lines[l].size(); ++s) {
      Seg seg{static_cast<int>(l), static_cast<int>(s - 1), ToUnit(lines[l][s - 1]),
              ToUnit(lines[l][s])};
      P3 lo(std::min(seg.a[0], seg.b[0]), std::min(seg.a[1], seg.b[1]),
            std::min(seg.a[2], seg.b[2]));
      P3 hi(std::max(seg.a[0], seg.b[0]), std::max(seg.a[1], seg.b[1]),
            std::max(seg.a[2], seg.b[2]));
      // The number stored with the box is the place the segment takes in segments_ on the next
      // line, so it must be read before the push.
      boxes.emplace_back(Box3(lo, hi), static_cast<int>(segments_.size()));
      segments_.push_back(seg);
    }
  }
  tree_ = decltype(tree_)(boxes.begin(), boxes.end());
}

std::vector<IndexHit> SegmentIndex::Nearest(LonLat p, std::size_t k, double max_m,
                                            bool one_per_line) const {
  std::vector<IndexHit> hits;
  if (segments_.empty() || k == 0) return hits;
  const Vec3 v = ToUnit(p);
  // Grow a cube around p until it holds k segments closer than its half-size: every segment
  // nearer than that half-size intersects the cube, so the answer is exact.
  double radius_m = std::min(max_m, 2000.0);
  for (;;) {
    const double r = ArcMToChord(radius_m) * 1.0000001 + 1e-12;
    Box3 box(P3(v[0] - r, v[1] - r, v[2] - r), P3(v[0] + r, v[1] + r, v[2] + r));
    std::unordered_map<int, IndexHit> best_per_line;
    // A wider cube finds the earlier hits again, so each round starts empty.
    hits.clear();
    for (auto it = tree_.qbegin(bgi::intersects(box)); it != tree_.qend(); ++it) {
      const Seg& s = segments_[it->second];
      const SegmentProjection proj = ProjectOnSegment(v, s.a, s.b);
      const double d = ChordToArcM(proj.chord);
      // A segment may touch a corner of the cube and still lie beyond radius_m. Counting it could
      // end the search while a nearer segment remains outside the cube.
      if (d > radius_m) continue;
      IndexHit hit{s.line, s.segment, proj.t, d};
      if (!one_per_line) {
        hits.push_back(hit);
        continue;
      }
      // Keeps the nearest segment of each line; on equal distance, as at a vertex two segments
      // share, the lower segment number wins.
      auto [pos, inserted] = best_per_line.emplace(s.line, hit);
      if (!inserted && (d < pos->second.distance_m ||
                        (d == pos->second.distance_m && hit.segment < pos->second.segment)))
        pos->second = hit;
    }
    if (one_per_line)
      for (auto& [line, hit] : best_per_line) hits.push_back(hit);
    // With one_per_line the count is of lines, not segments. The last test ends the growth when
    // max_m is infinite: 2.1e7 m is more than half the Earth's circumference, about 2.0e7 m.
    if (hits.size() >= k || radius_m >= max_m || radius_m > 2.1e7) break;
    radius_m = std::min(max_m, radius_m * 4);
  }
  // The hits come in tree or hash order, so they must be sorted before the cut to k.
  std::sort(hits.begin(), hits.end(), [](const IndexHit& a, const IndexHit& b) {
    if (a.distance_m != b.distance_m) return a.distance_m < b.distance_m;
    return a.item != b.item ? a.item < b.item : a.segment < b.segment;
  });
  if (hits.size() > k) hits.resize(k);
  return hits;
}

}  // namespace halovarde::reference
