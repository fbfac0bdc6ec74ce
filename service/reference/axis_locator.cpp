/*
 * Finds the nearest axis point to a position and its distance from the axis start. The constructor
 * stores running lengths for each waterway, groups indices by code and fills a segment index.
 * Without a code, queries go to that index; with one, the pieces are scanned directly.
 */
#include "reference/axis_locator.h"

#include <algorithm>

namespace halovarde::reference {

AxisLocator::AxisLocator(const std::vector<Waterway>& waterways) : waterways_(waterways) {
  std::vector<std::vector<LonLat>> lines;
  lines.reserve(waterways.size());
  for (std::size_t i = 0; i < waterways.size(); ++i) {
    const Waterway& w = waterways[i];
    lines.push_back(w.axis);
    // One entry per vertex: segments of 100 m and 50 m give 0, 100, 150. An empty axis still gets
    // the 0, which length() relies on.
    std::vector<double> cum{0};
    for (std::size_t v = 1; v < w.axis.size(); ++v)
      cum.push_back(cum.back() + HaversineM(w.axis[v - 1], w.axis[v]));
    cumulative_.push_back(std::move(cum));
    by_id_[w.id].push_back(static_cast<int>(i));
    // "X/2" is listed under "X/2" and also under "X".
    if (auto slash = w.id.rfind('/'); slash != std::string::npos)
      by_id_[w.id.substr(0, slash)].push_back(static_cast<int>(i));
  }
  index_ = SegmentIndex(lines);
}

const std::vector<int>* AxisLocator::Named(const std::string& id) const {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &it->second;
}

AxisMatch AxisLocator::FromHit(const IndexHit& h) const {
  const auto& cum = cumulative_[h.item];
  // Interpolates within the segment: halfway between 100 and 150 gives 125 m. `h.item` is the
  // waterway index because lines were added in the same order.
  return {h.item, h.segment, cum[h.segment] + h.t * (cum[h.segment + 1] - cum[h.segment]),
          h.distance_m};
}

std::vector<AxisMatch> AxisLocator::Around(LonLat p, double max_m, std::size_t k) const {
  std::vector<AxisMatch> out;
  for (const IndexHit& h : index_.Nearest(p, k, max_m, true)) out.push_back(FromHit(h));
  return out;
}

AxisMatch AxisLocator::Match(LonLat p, const std::string& waterway_id, double max_m) const {
  if (waterway_id.empty()) {
    auto hits = index_.Nearest(p, 1, max_m, true);
    return hits.empty() ? AxisMatch{} : FromHit(hits[0]);
  }
  const std::vector<int>* named = Named(waterway_id);
  if (!named) return {};
  // The pieces of one waterway: scan their segments (a waterway has few enough).
  AxisMatch best;
  const Vec3 v = ToUnit(p);
  for (int wi : *named) {
    const auto& axis = waterways_[wi].axis;
    for (std::size_t s = 1; s < axis.size(); ++s) {
      const auto proj = ProjectOnSegment(v, ToUnit(axis[s - 1]), ToUnit(axis[s]));
      const double d = ChordToArcM(proj.chord);
      // The strict comparison keeps the first segment when two are equally near, as at a shared
      // vertex.
      if (d <= max_m && (best.waterway < 0 || d < best.distance_m)) {
        const auto& cum = cumulative_[wi];
        best = {wi, static_cast<int>(s - 1), cum[s - 1] + proj.t * (cum[s] - cum[s - 1]), d};
      }
    }
  }
  return best;
}

}  // namespace halovarde::reference
