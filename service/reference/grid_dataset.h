// Generated grid networks for tests and benchmarks: `rows` × `cols` crossings about
// `spacing_m` apart, each crossing moved at random by up to `jitter` of the spacing, joined to
// its right and lower neighbours by two-point waterways, a `removed` share of them left out.
// The same arguments always give the same grid.
#pragma once
#include "reference/model.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace halovarde::reference {

struct GridSpec {
  int rows = 10, cols = 10;
  double spacing_m = 1000;
  double jitter = 0.3;
  double removed = 0.05;
  std::uint32_t seed = 1;
  LonLat origin{2.0, 48.0};
};

struct Grid {
  std::vector<LonLat> crossings;          // row-major
  std::vector<std::pair<int, int>> links;  // crossing indices joined by a waterway
  Dataset dataset;
};

Grid MakeGrid(const GridSpec& shape);

}  // namespace halovarde::reference
