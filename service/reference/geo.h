// Geographic helpers for the waterway reference: WGS84 positions, great-circle distances and
// the unit-sphere vectors the spatial index works in (chord length grows with arc length, so
// nearest-by-chord is nearest-by-great-circle).
#pragma once
#include <array>
#include <cmath>
#include <vector>

namespace halovarde::reference {

inline constexpr double kEarthRadiusM = 6371000.0;
inline constexpr double kPi = 3.14159265358979323846;

struct LonLat {
  double lon = 0;
  double lat = 0;
  bool operator==(const LonLat&) const = default;
};

using Vec3 = std::array<double, 3>;

inline double Radians(double deg) { return deg * kPi / 180.0; }
inline double Degrees(double rad) { return rad * 180.0 / kPi; }

// Great-circle distance in metres (haversine).
double HaversineM(LonLat a, LonLat b);

// Point on the unit sphere and back.
Vec3 ToUnit(LonLat p);
LonLat FromUnit(const Vec3& v);

// Chord length between unit vectors converted to metres on the Earth's surface (the arc).
double ChordToArcM(double chord);
// Arc length in metres converted to a chord on the unit sphere.
double ArcMToChord(double metres);

// Closest point of segment [a, b] (unit vectors) to p, as the fraction along the segment
// (0..1) and the chord distance from p to it.
struct SegmentProjection {
  double t = 0;
  double chord = 0;
};
SegmentProjection ProjectOnSegment(const Vec3& p, const Vec3& a, const Vec3& b);

// Distance in metres from p to segment [a, b], measured as above. For segments of a few
// kilometres this is the geodesic distance to the centimetre.
double DistanceToSegmentM(LonLat p, LonLat a, LonLat b);

// Linear interpolation between two positions (fine for the short segments of a polyline).
LonLat Lerp(LonLat a, LonLat b, double t);

// Length of a polyline in metres.
double PolylineLengthM(const std::vector<LonLat>& line);

// Axis-aligned box in degrees: west, south, east, north.
struct BBox {
  double west = 0, south = 0, east = 0, north = 0;
  bool Contains(LonLat p) const {
    return p.lon >= west && p.lon <= east && p.lat >= south && p.lat <= north;
  }
};

}  // namespace halovarde::reference
