// A chart object in geographic coordinates, with the attributes of the archives' one layer
// "merged": `_l` (the object class), `drval1` and `drval2` (depth range in metres), `name`,
// `buoycol` and `src`.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "reference/geo.h"

namespace halovarde::ienc {

using reference::LonLat;

enum class Shape { kPoint = 1, kLine = 2, kPolygon = 3 };

struct ChartAttributes {
  std::string cls;  // `_l`; empty: absent
  std::optional<double> drval1, drval2;
  std::string name, buoycol, src;  // empty: absent
};

struct ChartFeature {
  Shape shape = Shape::kPoint;
  // Points: one position per part. Lines: one line per part. Polygons: the outer ring first,
  // then its holes (rings open: the last position is not the first again).
  std::vector<std::vector<LonLat>> parts;
  ChartAttributes attributes;
};

}  // namespace halovarde::ienc
