/*
 * Turns one country's chart features into the bytes of its tile archive. The features are counted
 * by class and their points widen a bounding box; CutTiles then makes the tiles, and WriteArchive
 * packs them under a layout built from that box. When no tile results, the box comes from a fixed
 * national table instead, and one empty tile under its centre is stored at the lowest zoom.
 */
#include "country_archive.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "archive.h"
#include "reference/chart_countries.h"
#include "vector_tile.h"

namespace halovarde::ienc {
namespace {

constexpr int kMinZoom = 6, kMaxZoom = 12;

// Approximate national extents (west, south, east, north), for countries without chart data.
const std::map<std::string, reference::BBox>& CountryExtents() {
  static const std::map<std::string, reference::BBox> kExtents = {
      {"AT", {9.53, 46.37, 17.16, 49.02}}, {"BE", {2.54, 49.50, 6.41, 51.51}}, {"BG", {22.36, 41.23, 28.61, 44.22}},
      {"CZ", {12.09, 48.55, 18.86, 51.06}}, {"DE", {5.87, 47.27, 15.04, 55.06}}, {"FR", {-5.14, 41.33, 9.56, 51.09}},
      {"HR", {13.49, 42.39, 19.45, 46.55}}, {"HU", {16.11, 45.74, 22.90, 48.59}}, {"LU", {5.73, 49.45, 6.53, 50.18}},
      {"NL", {3.36, 50.75, 7.23, 53.56}},  {"RO", {20.26, 43.62, 29.76, 48.27}}, {"RS", {18.82, 42.23, 23.01, 46.19}},
      {"SK", {16.83, 47.73, 22.57, 49.61}}};
  return kExtents;
}

// Whole ten-millionths of a degree, rounded rather than truncated: 2.3 becomes 23000000. Longitude
// 180 gives 1.8e9, which still fits a signed 32-bit integer.
std::int32_t E7(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * 1e7)); }

ArchiveLayout SpecOf(const reference::BBox& b) {
  ArchiveLayout layout;
  layout.bounds = {E7(b.west), E7(b.south), E7(b.east), E7(b.north)};
  layout.centre = {E7((b.west + b.east) / 2), E7((b.south + b.north) / 2)};
  layout.min_zoom = kMinZoom;
  layout.max_zoom = kMaxZoom;
  layout.centre_zoom = kMinZoom;
  return layout;
}

}  // namespace

CountryArchive BuildCountryArchive(const std::string& country, const std::vector<ChartFeature>& features) {
  if (!reference::IsChartCountry(country)) throw std::invalid_argument("not a chart country: " + country);
  CountryArchive out;
  // Starts inside out, so the first point sets all four sides.
  reference::BBox extent{180, 90, -180, -90};
  for (const auto& f : features) {
    ++out.objects[f.attributes.cls];
    for (const auto& part : f.parts)
      for (const auto& p : part)
        extent = {std::min(extent.west, p.lon), std::min(extent.south, p.lat), std::max(extent.east, p.lon),
                  std::max(extent.north, p.lat)};
  }
  auto tiles = CutTiles(features, kMinZoom, kMaxZoom);
  if (tiles.empty()) {
    out.extent_only = true;
    // at() throws std::out_of_range if the table lacks the code, so a country added to the chart
    // list needs an extent there too.
    extent = CountryExtents().at(country);
    const LonLat centre{(extent.west + extent.east) / 2, (extent.south + extent.north) / 2};
    const auto w = WorldUnits(centre, kMinZoom);
    tiles.emplace(TileId(kMinZoom, static_cast<std::uint32_t>(w[0] / kExtent), static_cast<std::uint32_t>(w[1] / kExtent)),
                  Gzip(EncodeTile({})));
  }
  out.tiles = tiles.size();
  out.bytes = WriteArchive(tiles, SpecOf(extent));
  return out;
}

}  // namespace halovarde::ienc
