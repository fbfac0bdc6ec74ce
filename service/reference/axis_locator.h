// Projects positions onto waterway axes: which axis is nearest (optionally only among the
// pieces of one waterway code: "X" also names its pieces "X/2", "X/3"…) and how far along it.
// Holds references into the waterways it was built from; they must outlive it unchanged.
#pragma once
#include "reference/model.h"
#include "reference/spatial_index.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace halovarde::reference {

struct AxisMatch {
  int waterway = -1;  // -1 when nothing matched
  int segment = -1;
  double along_m = 0;
  double distance_m = 0;
};

class AxisLocator {
 public:
  explicit AxisLocator(const std::vector<Waterway>& waterways);

  // Nearest axis within `max_m`, among the pieces of `waterway_id` when it is not empty.
  AxisMatch Match(LonLat p, const std::string& waterway_id, double max_m) const;
  // The segments within `max_m` of p, the nearest per waterway, nearest first.
  std::vector<AxisMatch> Around(LonLat p, double max_m, std::size_t k) const;

  const std::vector<double>& cumulative(int waterway) const { return cumulative_[waterway]; }
  double length(int waterway) const { return cumulative_[waterway].back(); }
  // Waterway indices answering to a code (the waterway and its pieces).
  const std::vector<int>* Named(const std::string& id) const;

 private:
  AxisMatch FromHit(const IndexHit& h) const;

  const std::vector<Waterway>& waterways_;
  std::vector<std::vector<double>> cumulative_;
  std::unordered_map<std::string, std::vector<int>> by_id_;
  SegmentIndex index_;
};

}  // namespace halovarde::reference
