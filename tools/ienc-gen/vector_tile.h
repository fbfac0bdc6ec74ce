// Cutting chart features into vector tiles: Web Mercator tile coordinates (extent 4096, y down),
// clipping to the tile with a small buffer, and the Mapbox Vector Tile (version 2) encoding of
// the one layer "merged".
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chart_feature.h"

namespace halovarde::ienc {

inline constexpr int kExtent = 4096;
inline constexpr int kBuffer = 64;  // lines and polygons run this far past the tile's edges

using TilePoint = std::array<std::int32_t, 2>;

struct TileFeature {
  Shape shape = Shape::kPoint;
  std::vector<std::vector<TilePoint>> parts;  // as ChartFeature, in tile coordinates
  const ChartAttributes* attributes = nullptr;
};

// The position in world tile units at zoom z: tile x = floor(result[0] / kExtent).
std::array<double, 2> WorldUnits(LonLat p, int z);

// The part of `feature` inside tile z/x/y (points strictly inside, lines and polygons clipped
// to the tile grown by kBuffer), or nothing when none of it remains. Polygon outer rings are
// written with a positive surveyor's area in tile coordinates, holes negative.
std::optional<TileFeature> ClipToTile(const ChartFeature& feature, int z, std::uint32_t x, std::uint32_t y);

// One tile holding the layer "merged" (version 2, extent 4096) with these features; an empty
// list gives the layer without features.
std::string EncodeTile(const std::vector<TileFeature>& features);

// Every tile from `min_zoom` to `max_zoom` that holds part of a feature, keyed by tile id, each
// gzip-compressed. Features keep their order inside each tile.
std::map<std::uint64_t, std::string> CutTiles(const std::vector<ChartFeature>& features, int min_zoom, int max_zoom);

}  // namespace halovarde::ienc
