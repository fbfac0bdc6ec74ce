// The chart objects of each country, derived from the waterway reference's recorded facts, or
// read from GeoJSON that already carries the chart classes.
//
// Derived objects (each only where its figures are recorded):
//   FAIRWY  the waterway's two-way channel: its axis widened to twice the largest admitted beam;
//   DEPARE  the same channel as a depth area, drval1 = the waterway's authorised draught, and
//           each lock chamber, drval1 = the lock's authorised draught;
//   DEPCNT  the channel's edges at that depth;
//   lokbsn  each lock chamber, its recorded length and width laid along the axis at the lock;
//   SLCONS  the chamber walls (the chamber's long sides);
//   PYLONS  a pier on each side of the channel at every bridge, named after the bridge;
//   MORFAC  each berth: a quay as long as the waterway's longest admitted boat, beside the
//           channel on the berth's side.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chart_feature.h"
#include "reference/network.h"

namespace halovarde::ienc {

using CountryFeatures = std::map<std::string, std::vector<ChartFeature>>;  // by country code

// The objects the reference network's records give, by country (only the chart countries).
CountryFeatures DeriveChartObjects(const reference::Network& network);

// The features of a GeoJSON FeatureCollection (WGS84) whose properties carry the layer's
// attributes (`_l`, `drval1`, `drval2`, `name`, `buoycol`, `src`; others ignored). Points,
// lines and polygons, single or multi. Throws std::runtime_error on a file that cannot be read.
std::vector<ChartFeature> ReadChartGeoJson(const std::filesystem::path& file);

// `published` replaces, class by class, the derived objects: a class the published features
// hold is taken only from them.
std::vector<ChartFeature> MergePublished(std::vector<ChartFeature> derived, std::vector<ChartFeature> published);

}  // namespace halovarde::ienc
