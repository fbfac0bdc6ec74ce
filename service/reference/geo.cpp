#include "reference/geo.h"

#include <algorithm>

namespace halovarde::reference {

double HaversineM(LonLat a, LonLat b) {
  const double dlat = Radians(b.lat - a.lat);
  const double dlon = Radians(b.lon - a.lon);
  const double s = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(Radians(a.lat)) * std::cos(Radians(b.lat)) * std::sin(dlon / 2) *
                       std::sin(dlon / 2);
  // Rounding can lift the root just above 1 for near-antipodal points, where asin would return
  // NaN.
  return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(s)));
}

Vec3 ToUnit(LonLat p) {
  const double lat = Radians(p.lat), lon = Radians(p.lon);
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

LonLat FromUnit(const Vec3& v) {
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Dividing by the length lets v be any non-zero vector, such as a point on a chord inside the
  // sphere.
  return {Degrees(std::atan2(v[1], v[0])), Degrees(std::asin(std::clamp(v[2] / n, -1.0, 1.0)))};
}

double ChordToArcM(double chord) {
  return 2 * kEarthRadiusM * std::asin(std::min(1.0, chord / 2));
}

// Grows with metres only up to half the circumference, about 20,015 km.
double ArcMToChord(double metres) { return 2 * std::sin(metres / (2 * kEarthRadiusM)); }

SegmentProjection ProjectOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  Vec3 ap{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  // Coincident endpoints give len2 = 0, so t stays 0 and the distance is measured to a.
  double t = len2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  Vec3 d{ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
  return {t, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])};
}

double DistanceToSegmentM(LonLat p, LonLat a, LonLat b) {
  return ChordToArcM(ProjectOnSegment(ToUnit(p), ToUnit(a), ToUnit(b)).chord);
}

LonLat Lerp(LonLat a, LonLat b, double t) {
  return {a.lon + (b.lon - a.lon) * t, a.lat + (b.lat - a.lat) * t};
}

double PolylineLengthM(const std::vector<LonLat>& line) {
  double total = 0;
  for (std::size_t i = 1; i < line.size(); ++i) total += HaversineM(line[i - 1], line[i]);
  return total;
}

}  // namespace halovarde::reference
