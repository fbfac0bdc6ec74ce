/*
 * Places the crossings row by row, then draws once per neighbouring pair to decide whether a
 * waterway joins them. Both steps use one seeded generator, so adding, dropping or reordering a
 * draw changes the grids that existing seeds produce.
 */
#include "reference/grid_dataset.h"

#include <cmath>
#include <random>
#include <string>

namespace halovarde::reference {

Grid MakeGrid(const GridSpec& shape) {
  Grid grid;
  std::mt19937 rng(shape.seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), coin(0.0, 1.0);
  const double dlat = shape.spacing_m / kEarthRadiusM * 180 / kPi;
  // A degree of longitude shrinks with the cosine of the latitude: at 60° the step doubles in
  // degrees to keep the same metres.
  const double dlon = dlat / std::cos(Radians(shape.origin.lat));
  for (int r = 0; r < shape.rows; ++r)
    for (int c = 0; c < shape.cols; ++c)
      grid.crossings.push_back({shape.origin.lon + (c + shape.jitter * unit(rng)) * dlon,
                                shape.origin.lat + (r + shape.jitter * unit(rng)) * dlat});
  auto link = [&](int a, int b) {
    if (coin(rng) < shape.removed) return;
    grid.links.emplace_back(a, b);
    Waterway w;
    w.id = "G" + std::to_string(a) + "-" + std::to_string(b);
    w.name = w.id;
    w.axis = {grid.crossings[a], grid.crossings[b]};
    grid.dataset.waterways.push_back(std::move(w));
  };
  for (int r = 0; r < shape.rows; ++r)
    for (int c = 0; c < shape.cols; ++c) {
      const int i = r * shape.cols + c;
      if (c + 1 < shape.cols) link(i, i + 1);
      if (r + 1 < shape.rows) link(i, i + shape.cols);
    }
  grid.dataset.name = "grille";
  grid.dataset.snap_tolerance_m = 1;
  return grid;
}

}  // namespace halovarde::reference
