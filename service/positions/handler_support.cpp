// What the positions handlers share: the checks of query members made before any read.
#include <boost/json.hpp>

#include <charconv>
#include <cmath>

#include "core/http/api_error.h"
#include "positions/routes.h"

namespace halovarde::positions {

namespace {

// Only spaces at the ends are tolerated. The number must use up the whole text, so "1.5x" is
// refused, and isfinite is needed because from_chars also reads "inf" and "nan".
std::optional<double> Finite(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty() || s.size() > 32) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

[[noreturn]] void Refuse(const char* field, const char* message) {
  boost::json::object o;
  o[field] = boost::json::array{message};
  throw http::ApiError::Validation(std::move(o));
}

}  // namespace

Box ParseBox(const std::string& text, double max_span) {
  std::vector<double> v;
  std::string_view rest = text;
  // Stops at a fifth number, which is enough to know there are too many, however long the text is.
  // A trailing comma leaves an empty last piece, which Finite refuses.
  while (v.size() < 5) {
    auto comma = rest.find(',');
    auto n = Finite(rest.substr(0, comma));
    if (!n) Refuse("bbox", "Zone invalide : quatre nombres attendus (ouest, sud, est, nord).");
    v.push_back(*n);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (v.size() != 4) Refuse("bbox", "Zone invalide : quatre nombres attendus (ouest, sud, est, nord).");
  Box b{v[0], v[1], v[2], v[3]};
  // Requiring west < east also rules out a box that crosses the 180° meridian.
  if (b.west < -180 || b.east > 180 || b.south < -90 || b.north > 90 || b.west >= b.east || b.south >= b.north)
    Refuse("bbox", "Zone invalide : ouest < est et sud < nord, en degrés.");
  // The limit applies to each side separately, in degrees.
  if (b.east - b.west > max_span || b.north - b.south > max_span) Refuse("bbox", "Zone trop étendue.");
  return b;
}

double ParseCoordinate(const std::optional<std::string>& text, const char* name, double limit) {
  auto v = text ? Finite(*text) : std::nullopt;
  // Missing, unreadable and out-of-range text get the same refusal; a value equal to the limit
  // passes.
  if (!v || std::abs(*v) > limit) Refuse(name, "Coordonnée invalide.");
  return *v;
}

}  // namespace halovarde::positions
