/*
 * Derives chart features from the sizes and positions in the reference network, and reads
 * ready-made ones from GeoJSON. DeriveChartObjects settles a country for each record it uses,
 * skips those outside the chart countries and passes the rest to the Add functions. These place
 * shapes around the waterway axis with small metre vectors, and a record without the sizes it
 * needs gives nothing. MergePublished joins a derived and a published list, class by class.
 */
#include "chart_objects.h"

#include <boost/json.hpp>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "reference/chart_countries.h"

namespace halovarde::ienc {
namespace {

namespace json = boost::json;
using reference::Network;

// Metres east and north, in the flat approximation of a small neighbourhood.
struct Metres {
  double east = 0, north = 0;
};
constexpr double kMetresPerDegreeLat = 110540;
// A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is 55660 m.
double MetresPerDegreeLon(double lat) { return 111320 * std::cos(reference::Radians(lat)); }

// Measures with the scale at `from`, the same one Moved uses, so Moved(a, Between(a, b)) leads
// back to b.
Metres Between(LonLat from, LonLat to) {
  return {(to.lon - from.lon) * MetresPerDegreeLon(from.lat), (to.lat - from.lat) * kMetresPerDegreeLat};
}
LonLat Moved(LonLat p, Metres m) { return {p.lon + m.east / MetresPerDegreeLon(p.lat), p.lat + m.north / kMetresPerDegreeLat}; }
Metres Scaled(Metres m, double k) { return {m.east * k, m.north * k}; }
Metres Plus(Metres a, Metres b) { return {a.east + b.east, a.north + b.north}; }
// A zero vector comes back as due east, so coincident points cause no division by zero.
Metres Unit(Metres m) {
  const double n = std::hypot(m.east, m.north);
  return n > 0 ? Scaled(m, 1 / n) : Metres{1, 0};
}
Metres LeftOf(Metres d) { return {-d.north, d.east}; }

// The left normal at each vertex of a line, lengthened at bends so both sides stay parallel.
std::vector<Metres> Normals(const std::vector<LonLat>& line) {
  std::vector<Metres> out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // `in` points back to the previous vertex, so it is reversed below to give the direction of
    // travel.
    const Metres in = i > 0 ? Unit(Between(line[i], line[i - 1])) : Metres{};
    const Metres ahead = i + 1 < line.size() ? Unit(Between(line[i], line[i + 1])) : Metres{};
    const Metres n_in = LeftOf(Scaled(in, -1)), n_ahead = LeftOf(ahead);
    if (i == 0) { out.push_back(n_ahead); continue; }
    if (i + 1 == line.size()) { out.push_back(n_in); continue; }
    const Metres mid = Unit(Plus(n_in, n_ahead));
    // Dividing by the cosine of half the bend keeps the offset line at full distance from both
    // segments: a right angle gives 1 / 0.707 = 1.41. The floor of 0.5 caps the stretch at 2,
    // reached at a bend of 120 degrees, so sharp turns do not throw out long spikes.
    const double cos_half = std::max(0.5, mid.east * n_ahead.east + mid.north * n_ahead.north);
    out.push_back(Scaled(mid, 1 / cos_half));
  }
  return out;
}

std::vector<LonLat> Offset(const std::vector<LonLat>& line, const std::vector<Metres>& normals, double metres) {
  std::vector<LonLat> out;
  for (std::size_t i = 0; i < line.size(); ++i) out.push_back(Moved(line[i], Scaled(normals[i], metres)));
  return out;
}

ChartFeature Feature(Shape shape, std::vector<std::vector<LonLat>> parts, ChartAttributes a) {
  return {shape, std::move(parts), std::move(a)};
}

// Where a record lies on the network: the point of the axis and the axis's direction there.
struct AxisFrame {
  int waterway = -1;
  LonLat at;
  Metres ahead;  // unit
  double side = 1;  // +1 when the record lies left of the axis, -1 right
};

std::optional<AxisFrame> FrameAt(const Network& net, LonLat p) {
  auto pos = net.Snap(p, 2000);
  if (!pos) return std::nullopt;
  const double length = reference::PolylineLengthM(net.dataset().waterways[pos->waterway].axis);
  // The direction is the chord from 25 m behind to 25 m ahead, which evens out small kinks. Both
  // ends are held within the axis: a record 10 m from the start uses 0 to 35 m.
  const LonLat a = net.PointAt(pos->waterway, std::max(0.0, pos->along_m - 25));
  const LonLat b = net.PointAt(pos->waterway, std::min(length, pos->along_m + 25));
  AxisFrame f{pos->waterway, pos->point, Unit(Between(a, b))};
  const Metres off = Between(pos->point, p);
  // The dot product with the left normal is positive on the left. On an axis running north, a
  // record 5 m to the west gives 5; one exactly on the axis counts as left.
  f.side = off.east * LeftOf(f.ahead).east + off.north * LeftOf(f.ahead).north >= 0 ? 1 : -1;
  return f;
}

std::vector<LonLat> Rectangle(LonLat centre, Metres ahead, double length, double width) {
  const Metres along = Scaled(ahead, length / 2), across = Scaled(LeftOf(ahead), width / 2);
  // Corners run ahead left, ahead right, behind right, behind left. AddLock picks its side walls
  // by these indices, so the order must stay.
  return {Moved(centre, Plus(along, across)), Moved(centre, Plus(along, Scaled(across, -1))),
          Moved(centre, Plus(Scaled(along, -1), Scaled(across, -1))), Moved(centre, Plus(Scaled(along, -1), across))};
}

void AddWaterway(const reference::Waterway& w, std::vector<ChartFeature>& out) {
  if (!w.max_beam_m || w.axis.size() < 2) return;
  // Used as the distance to each side, so a beam of 11.4 m makes a fairway 22.8 m wide.
  const double half = *w.max_beam_m;  // two boats of the largest beam side by side
  const auto normals = Normals(w.axis);
  const auto left = Offset(w.axis, normals, half), right = Offset(w.axis, normals, -half);
  std::vector<LonLat> ring = left;
  // The right side is added backwards so the ring runs up one bank and down the other; it is left
  // open, as ChartFeature wants.
  ring.insert(ring.end(), right.rbegin(), right.rend());
  out.push_back(Feature(Shape::kPolygon, {ring}, {.cls = "FAIRWY", .name = w.name}));
  // The draught limit serves as the depth, so without it only the fairway is drawn.
  if (!w.max_draught_m) return;
  out.push_back(Feature(Shape::kPolygon, {ring}, {.cls = "DEPARE", .drval1 = *w.max_draught_m}));
  out.push_back(Feature(Shape::kLine, {left, right}, {.cls = "DEPCNT", .drval1 = *w.max_draught_m}));
}

void AddLock(const Network& net, const reference::Lock& lock, std::vector<ChartFeature>& out) {
  std::vector<reference::Chamber> chambers = lock.chambers;
  if (chambers.empty() && lock.length_max_m && lock.width_max_m) chambers.push_back({*lock.length_max_m, *lock.width_max_m});
  auto frame = FrameAt(net, lock.position);
  if (chambers.empty() || !frame) return;
  constexpr double kWallBetween = 6;  // the wall between two chambers side by side
  // Starts one wall short, so n chambers count n - 1 walls. Two chambers of 12 m give -6 + 18 + 18
  // = 30, with centres 9 m left and 9 m right of the axis.
  double total = -kWallBetween;
  for (const auto& c : chambers) total += c.width_m + kWallBetween;
  double left_edge = total / 2;
  const Metres across = LeftOf(frame->ahead);
  for (const auto& c : chambers) {
    const LonLat centre = Moved(frame->at, Scaled(across, left_edge - c.width_m / 2));
    left_edge -= c.width_m + kWallBetween;
    const auto corners = Rectangle(centre, frame->ahead, c.length_m, c.width_m);
    out.push_back(Feature(Shape::kPolygon, {corners}, {.cls = "lokbsn", .name = lock.name}));
    out.push_back(Feature(Shape::kLine, {{corners[0], corners[3]}, {corners[1], corners[2]}}, {.cls = "SLCONS"}));
    if (lock.draught_max_m) out.push_back(Feature(Shape::kPolygon, {corners}, {.cls = "DEPARE", .drval1 = *lock.draught_max_m}));
  }
}

void AddBridge(const Network& net, const reference::Bridge& bridge, std::vector<ChartFeature>& out) {
  auto frame = FrameAt(net, bridge.position);
  if (!frame) return;
  const auto& w = net.dataset().waterways[frame->waterway];
  if (!w.max_beam_m) return;
  const Metres across = LeftOf(frame->ahead);
  // Each pylon stands 3 m beyond the fairway edge AddWaterway draws. The beam is that of the
  // waterway the bridge snapped to, which need not be the one it names.
  for (double side : {1.0, -1.0})
    out.push_back(Feature(Shape::kPoint, {{Moved(frame->at, Scaled(across, side * (*w.max_beam_m + 3)))}},
                          {.cls = "PYLONS", .name = bridge.name}));
}

void AddBerth(const Network& net, const reference::Port& berth, std::vector<ChartFeature>& out) {
  auto frame = FrameAt(net, berth.position);
  if (!frame) return;
  const auto& w = net.dataset().waterways[frame->waterway];
  if (!w.max_beam_m || !w.max_length_m) return;
  // Only the side of the record is kept; its own distance from the axis is replaced by the beam
  // plus 10 m. The line is as long as the longest boat, centred there.
  const LonLat quay = Moved(frame->at, Scaled(LeftOf(frame->ahead), frame->side * (*w.max_beam_m + 10)));
  const Metres half = Scaled(frame->ahead, *w.max_length_m / 2);
  out.push_back(Feature(Shape::kLine, {{Moved(quay, Scaled(half, -1)), Moved(quay, half)}}, {.cls = "MORFAC", .name = berth.name}));
}

std::string CountryOf(const Network& net, const std::string& own, const std::string& waterway_id) {
  // The record's own country wins, then that of its waterway; an unknown waterway gives an empty
  // text.
  if (!own.empty()) return own;
  const int w = net.WaterwayIndex(waterway_id);
  return w >= 0 ? net.dataset().waterways[w].country : std::string();
}

// --- GeoJSON ------------------------------------------------------------------------------

LonLat Position(const json::value& v) {
  const auto& a = v.as_array();
  if (a.size() < 2) throw std::runtime_error("a position needs a longitude and a latitude");
  return {a[0].to_number<double>(), a[1].to_number<double>()};
}

std::vector<LonLat> Positions(const json::value& v, bool ring) {
  std::vector<LonLat> out;
  for (const auto& p : v.as_array()) out.push_back(Position(p));
  // GeoJSON repeats the first position at the end of a ring, while ChartFeature keeps rings open:
  // A B C A becomes A B C.
  if (ring && out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

std::vector<std::vector<LonLat>> Rings(const json::value& v) {
  std::vector<std::vector<LonLat>> out;
  for (const auto& r : v.as_array()) out.push_back(Positions(r, true));
  return out;
}

ChartAttributes Attributes(const json::object& props) {
  // A missing key or a value of another type leaves the attribute absent; a drval1 written as text
  // is not converted.
  ChartAttributes a;
  auto text = [&](const char* key, std::string& into) {
    if (const auto* v = props.if_contains(key); v && v->is_string()) into = std::string(v->as_string());
  };
  auto number = [&](const char* key, std::optional<double>& into) {
    if (const auto* v = props.if_contains(key); v && v->is_number()) into = v->to_number<double>();
  };
  text("_l", a.cls);
  number("drval1", a.drval1);
  number("drval2", a.drval2);
  text("name", a.name);
  text("buoycol", a.buoycol);
  text("src", a.src);
  return a;
}

}  // namespace

CountryFeatures DeriveChartObjects(const Network& net) {
  CountryFeatures out;
  const auto& ds = net.dataset();
  auto into = [&](const std::string& country) -> std::vector<ChartFeature>* {
    // The test comes first because indexing `out` creates the list, and a country outside the
    // charts should get no entry.
    return reference::IsChartCountry(country) ? &out[country] : nullptr;
  };
  for (const auto& w : ds.waterways)
    if (auto* list = into(w.country)) AddWaterway(w, *list);
  for (const auto& l : ds.locks)
    if (auto* list = into(CountryOf(net, l.country, l.waterway_id))) AddLock(net, l, *list);
  for (const auto& b : ds.bridges)
    if (auto* list = into(CountryOf(net, "", b.waterway_id))) AddBridge(net, b, *list);
  for (const auto& p : ds.ports)
    if (p.kind == "berth")
      if (auto* list = into(CountryOf(net, p.country, p.waterway_id))) AddBerth(net, p, *list);
  return out;
}

std::vector<ChartFeature> ReadChartGeoJson(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ChartFeature> out;
  // Errors from parsing and from unexpected structure are both caught to put the file name in
  // front; one bad feature rejects the whole file.
  try {
    const json::value doc = json::parse(text.str());
    for (const auto& f : doc.at("features").as_array()) {
      const auto& geometry = f.at("geometry").as_object();
      const std::string type(geometry.at("type").as_string());
      const auto& coords = geometry.at("coordinates");
      const json::object empty;
      const auto* props = f.as_object().if_contains("properties");
      const ChartAttributes a = Attributes(props && props->is_object() ? props->as_object() : empty);
      if (type == "Point") out.push_back(Feature(Shape::kPoint, {{Position(coords)}}, a));
      else if (type == "MultiPoint") {
        std::vector<std::vector<LonLat>> parts;
        for (const auto& p : coords.as_array()) parts.push_back({Position(p)});
        out.push_back(Feature(Shape::kPoint, parts, a));
      } else if (type == "LineString") out.push_back(Feature(Shape::kLine, {Positions(coords, false)}, a));
      else if (type == "MultiLineString") {
        std::vector<std::vector<LonLat>> parts;
        for (const auto& l : coords.as_array()) parts.push_back(Positions(l, false));
        out.push_back(Feature(Shape::kLine, parts, a));
      } else if (type == "Polygon") out.push_back(Feature(Shape::kPolygon, Rings(coords), a));
      else if (type == "MultiPolygon") {
        // One feature per polygon, because parts hold an outer ring followed by its holes: kept
        // together, the second outer ring would read as a hole.
        for (const auto& p : coords.as_array()) out.push_back(Feature(Shape::kPolygon, Rings(p), a));
      } else throw std::runtime_error("unsupported geometry " + type);
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
  return out;
}

std::vector<ChartFeature> MergePublished(std::vector<ChartFeature> derived, std::vector<ChartFeature> published) {
  // Replacement is by class, not by place: one published DEPARE drops every derived DEPARE in the
  // list, while classes the published list lacks stay.
  std::set<std::string> replaced;
  for (const auto& f : published) replaced.insert(f.attributes.cls);
  std::vector<ChartFeature> out;
  for (auto& f : derived)
    if (!replaced.count(f.attributes.cls)) out.push_back(std::move(f));
  for (auto& f : published) out.push_back(std::move(f));
  return out;
}

}  // namespace halovarde::ienc
