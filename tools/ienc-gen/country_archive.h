// One country's chart archive from its features: bounds and centre are the features' extent,
// or, for a country without chart data, the country's own extent with one empty tile.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "chart_feature.h"

namespace halovarde::ienc {

struct CountryArchive {
  std::string bytes;
  std::size_t tiles = 0;
  std::map<std::string, int> objects;  // features by class
  bool extent_only = false;            // no chart data: the country's extent and one empty tile
};

// Throws std::invalid_argument for a code that is not a chart country.
CountryArchive BuildCountryArchive(const std::string& country, const std::vector<ChartFeature>& features);

}  // namespace halovarde::ienc
