/*
 * Converts published coordinates to WGS84 degrees. ParseCrs recognises a system by the code ending
 * its name, and ToWgs84 applies the matching inverse projection. The Lambert-93 constants are
 * derived once and serve both directions, so the forward and inverse formulas must change
 * together.
 */
#include "reference/crs.h"

#include <cmath>
#include <string>

namespace halovarde::reference {
namespace {

// Lambert conformal conic with two standard parallels on the GRS80 ellipsoid (RGF93 and WGS84
// agree to a few centimetres, well below what a waterway reference needs).
struct Lcc {
  double a = 6378137.0;
  double e = 0.0818191910428158;  // GRS80 first eccentricity
  double lon0 = Radians(3.0);
  double x0 = 700000.0, y0 = 6600000.0;
  double n = 0, f = 0, rho0 = 0;

  static double M(double phi, double e) {
    return std::cos(phi) / std::sqrt(1 - e * e * std::sin(phi) * std::sin(phi));
  }
  static double T(double phi, double e) {
    const double es = e * std::sin(phi);
    return std::tan(kPi / 4 - phi / 2) / std::pow((1 - es) / (1 + es), e / 2);
  }
  Lcc() {
    const double p1 = Radians(44.0), p2 = Radians(49.0), p0 = Radians(46.5);
    const double m1 = M(p1, e), m2 = M(p2, e), t1 = T(p1, e), t2 = T(p2, e), t0 = T(p0, e);
    // The cone is fitted to the parallels 44° and 49°, where the scale is exact; `rho0` is the
    // radius at 46.5°, the latitude that maps to `y0`.
    n = (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
    f = m1 / (n * std::pow(t1, n));
    rho0 = a * f * std::pow(t0, n);
  }
};

const Lcc& Lambert93() {
  static const Lcc kLcc;
  return kLcc;
}

// The code must be the whole name or follow a colon: "2154" and "EPSG::2154" match, "EPSG:12154"
// does not.
bool EndsWithCode(std::string_view name, std::string_view code) {
  return name.size() >= code.size() && name.substr(name.size() - code.size()) == code &&
         (name.size() == code.size() || name[name.size() - code.size() - 1] == ':');
}

}  // namespace

std::optional<Crs> ParseCrs(std::string_view name) {
  if (name.empty() || EndsWithCode(name, "4326") || EndsWithCode(name, "CRS84"))
    return Crs::kWgs84;
  if (EndsWithCode(name, "2154")) return Crs::kLambert93;
  if (EndsWithCode(name, "3857") || EndsWithCode(name, "900913")) return Crs::kWebMercator;
  return std::nullopt;
}

LonLat ToWgs84(Crs crs, double x, double y) {
  switch (crs) {
    case Crs::kWgs84:
      return {x, y};
    case Crs::kWebMercator:
      return {Degrees(x / 6378137.0), Degrees(2 * std::atan(std::exp(y / 6378137.0)) - kPi / 2)};
    case Crs::kLambert93: {
      const Lcc& l = Lambert93();
      // Offsets from the cone's apex, with `dy` growing southwards.
      const double dx = x - l.x0, dy = l.rho0 - (y - l.y0);
      const double rho = std::sqrt(dx * dx + dy * dy);
      const double t = std::pow(rho / (l.a * l.f), 1 / l.n);
      const double theta = std::atan2(dx, dy);
      double phi = kPi / 2 - 2 * std::atan(t);
      // Latitude has no closed formula on the ellipsoid, so the spherical value is refined by
      // feeding it back. The correction depends on e², about 0.0067, so it settles well within
      // fifteen rounds.
      for (int i = 0; i < 15; ++i) {
        const double es = l.e * std::sin(phi);
        phi = kPi / 2 - 2 * std::atan(t * std::pow((1 - es) / (1 + es), l.e / 2));
      }
      return {Degrees(theta / l.n + l.lon0), Degrees(phi)};
    }
  }
  return {x, y};
}

// At 3° east and 46.5° north `theta` is 0 and `rho` equals `rho0`, which gives x 700000 and y
// 6600000.
void Lambert93FromWgs84(LonLat p, double& x, double& y) {
  const Lcc& l = Lambert93();
  const double rho = l.a * l.f * std::pow(Lcc::T(Radians(p.lat), l.e), l.n);
  const double theta = l.n * (Radians(p.lon) - l.lon0);
  x = l.x0 + rho * std::sin(theta);
  y = l.y0 + l.rho0 - rho * std::cos(theta);
}

}  // namespace halovarde::reference
