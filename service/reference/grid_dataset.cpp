#include "reference/grid_dataset.h"

#include <cmath>
#include <random>
#include <string>

namespace halovarde::reference {

Grid MakeGrid(const GridSpec& spec) {
  Grid grid;
  std::mt19937 rng(spec.seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), coin(0.0, 1.0);
  const double dlat = spec.spacing_m / kEarthRadiusM * 180 / kPi;
  const double dlon = dlat / std::cos(Radians(spec.origin.lat));
  for (int r = 0; r < spec.rows; ++r)
    for (int c = 0; c < spec.cols; ++c)
      grid.crossings.push_back({spec.origin.lon + (c + spec.jitter * unit(rng)) * dlon,
                                spec.origin.lat + (r + spec.jitter * unit(rng)) * dlat});
  auto link = [&](int a, int b) {
    if (coin(rng) < spec.removed) return;
    grid.links.emplace_back(a, b);
    Waterway w;
    w.id = "G" + std::to_string(a) + "-" + std::to_string(b);
    w.name = w.id;
    w.axis = {grid.crossings[a], grid.crossings[b]};
    grid.dataset.waterways.push_back(std::move(w));
  };
  for (int r = 0; r < spec.rows; ++r)
    for (int c = 0; c < spec.cols; ++c) {
      const int i = r * spec.cols + c;
      if (c + 1 < spec.cols) link(i, i + 1);
      if (r + 1 < spec.rows) link(i, i + spec.cols);
    }
  grid.dataset.name = "grille";
  grid.dataset.snap_tolerance_m = 1;
  return grid;
}

}  // namespace halovarde::reference
