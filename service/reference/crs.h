// Coordinate systems that waterway authorities publish in, converted to WGS84 longitude and
// latitude: EPSG:4326 / CRS84 (as is), EPSG:2154 (Lambert-93, RGF93, the French national
// grid) and EPSG:3857 (web Mercator).
#pragma once
#include "reference/geo.h"

#include <optional>
#include <string_view>

namespace halovarde::reference {

enum class Crs { kWgs84, kLambert93, kWebMercator };

// Reads names such as "EPSG:2154", "urn:ogc:def:crs:EPSG::2154" or
// "urn:ogc:def:crs:OGC:1.3:CRS84"; nullopt for a system we do not convert.
std::optional<Crs> ParseCrs(std::string_view name);

// Converts a coordinate pair (x, y in the system's order: easting/northing, or lon/lat).
LonLat ToWgs84(Crs crs, double x, double y);

// The forward Lambert-93 projection (used to check the inverse and by test fixtures).
void Lambert93FromWgs84(LonLat p, double& x, double& y);

}  // namespace halovarde::reference
