/*
 * Cuts chart features into gzipped vector tiles keyed by tile id. For each zoom, CutTiles finds
 * the tiles a feature's box touches and has ClipToTile project the points, cut them to the tile
 * and round them to its grid. EncodeTile then writes a tile's features as one protobuf layer, in
 * which repeated keys and values are stored once. A TileFeature points at its ChartFeature's
 * attributes, so the source features must outlive the encoding.
 */
#include "vector_tile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "archive.h"

namespace halovarde::ienc {
namespace {

using Point = std::array<double, 2>;

// --- clipping, in tile coordinates -------------------------------------------------------

struct Rect {
  double lo, hi;  // the same on both axes
};

// Sutherland–Hodgman against the four edges of the square [lo, hi]².
std::vector<Point> ClipRing(std::vector<Point> ring, Rect r) {
  // Each pass cuts what the previous one left, in the order low x, low y, high x, high y.
  for (int edge = 0; edge < 4 && !ring.empty(); ++edge) {
    const int axis = edge % 2;
    const bool low = edge < 2;
    const double bound = low ? r.lo : r.hi;
    auto inside = [&](const Point& p) { return low ? p[axis] >= bound : p[axis] <= bound; };
    auto cross = [&](const Point& a, const Point& b) {
      // Called only when a and b lie on different sides of the bound, so the divisor is not zero.
      const double t = (bound - a[axis]) / (b[axis] - a[axis]);
      Point p{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
      // Set outright, because interpolation can miss the bound by a rounding error.
      p[axis] = bound;
      return p;
    };
    std::vector<Point> out;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point& cur = ring[i];
      // Wraps round, so the closing edge is cut too and the ring need not repeat its first point.
      const Point& prev = ring[(i + ring.size() - 1) % ring.size()];
      if (inside(cur)) {
        if (!inside(prev)) out.push_back(cross(prev, cur));
        out.push_back(cur);
      } else if (inside(prev)) {
        out.push_back(cross(prev, cur));
      }
    }
    ring = std::move(out);
  }
  return ring;
}

// Liang–Barsky: the part of segment [a, b] inside the square, if any.
std::optional<std::pair<Point, Point>> ClipSegment(Point a, Point b, Rect r) {
  // t0 and t1 bound the part still inside, as fractions of the way from a to b. A negative p means
  // the segment enters across that edge and raises t0; a positive p lowers t1. From x = -100 to
  // 300 with lo = 0, p = -400 and q = -100, so t0 becomes 0.25.
  double t0 = 0, t1 = 1;
  const double d[2] = {b[0] - a[0], b[1] - a[1]};
  for (int axis = 0; axis < 2; ++axis) {
    for (const auto& [p, q] : {std::pair{-d[axis], a[axis] - r.lo}, std::pair{d[axis], r.hi - a[axis]}}) {
      if (p == 0) {
        // Parallel to this edge and outside it, so no part of the segment can be inside.
        if (q < 0) return std::nullopt;
        continue;
      }
      const double t = q / p;
      if (p < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      if (t0 > t1) return std::nullopt;
    }
  }
  return std::pair{Point{a[0] + t0 * d[0], a[1] + t0 * d[1]}, Point{a[0] + t1 * d[0], a[1] + t1 * d[1]}};
}

TilePoint Round(const Point& p) {
  return {static_cast<std::int32_t>(std::lround(p[0])), static_cast<std::int32_t>(std::lround(p[1]))};
}

// Drops points that round onto their predecessor and, for a ring, a last point equal to the first,
// since ClosePath draws that edge. The result may hold one point or none, so callers check its
// size.
std::vector<TilePoint> Quantise(const std::vector<Point>& line, bool ring) {
  std::vector<TilePoint> out;
  for (const auto& p : line) {
    const TilePoint q = Round(p);
    if (out.empty() || out.back() != q) out.push_back(q);
  }
  if (ring) while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  return out;
}

// Shoelace sum: positive for a clockwise ring on screen, as y grows downwards, and zero for one
// that encloses nothing.
double TwiceArea(const std::vector<TilePoint>& ring) {
  double a = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto& p = ring[i];
    const auto& q = ring[(i + 1) % ring.size()];
    a += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
  }
  return a;
}

// --- protobuf ---------------------------------------------------------------------------

void Key(std::string& out, int field, int wire) { AppendVarint(out, (static_cast<std::uint64_t>(field) << 3) | wire); }

void Bytes(std::string& out, int field, const std::string& bytes) {
  Key(out, field, 2);
  AppendVarint(out, bytes.size());
  out += bytes;
}

void Varint(std::string& out, int field, std::uint64_t v) {
  Key(out, field, 0);
  AppendVarint(out, v);
}

// The body is built first because its length in bytes, not the number of values, has to precede
// it.
void Packed(std::string& out, int field, const std::vector<std::uint32_t>& values) {
  std::string body;
  for (auto v : values) AppendVarint(body, v);
  Bytes(out, field, body);
}

// The command id takes the low three bits and the repeat count the rest: one MoveTo is 9, a LineTo
// of three points 26, ClosePath 15.
std::uint32_t Command(int id, std::size_t count) { return static_cast<std::uint32_t>((id & 7) | (count << 3)); }
// Maps 0, -1, 1, -2 to 0, 1, 2, 3, so small steps in either direction stay short as varints.
std::uint32_t ZigZag(std::int32_t v) { return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31); }

std::vector<std::uint32_t> Geometry(const TileFeature& f) {
  std::vector<std::uint32_t> out;
  // Carried over from part to part: a new part starts relative to the last point written, and
  // ClosePath does not move the cursor.
  TilePoint cursor{0, 0};
  auto move = [&](const TilePoint& p) {
    out.push_back(ZigZag(p[0] - cursor[0]));
    out.push_back(ZigZag(p[1] - cursor[1]));
    cursor = p;
  };
  if (f.shape == Shape::kPoint) {
    // Multiple points share one MoveTo whose count is the number of parts; each part gives its
    // first point.
    out.push_back(Command(1, f.parts.size()));
    for (const auto& part : f.parts) move(part.front());
    return out;
  }
  for (const auto& part : f.parts) {
    out.push_back(Command(1, 1));
    move(part.front());
    // The first point went out with the MoveTo. A part must not be empty, or the count would wrap;
    // ClipToTile keeps lines of at least two points and rings of at least three.
    out.push_back(Command(2, part.size() - 1));
    for (std::size_t i = 1; i < part.size(); ++i) move(part[i]);
    if (f.shape == Shape::kPolygon) out.push_back(Command(7, 1));
  }
  return out;
}

// A tag value: a text or a number, compared by its encoding.
std::string EncodedValue(const std::string* text, std::optional<double> number) {
  std::string v;
  if (text) {
    Bytes(v, 1, *text);
  } else {
    Key(v, 3, 1);
    char raw[8];
    const double d = *number;
    std::memcpy(raw, &d, 8);  // little-endian hosts only, as every target is
    v.append(raw, 8);
  }
  return v;
}

class LayerWriter {
 public:
  // Tags are pairs of indexes into keys_ and values_, so both lists must be written to the same
  // layer as the feature. Unset numbers and empty texts get no tag.
  void Add(const TileFeature& f) {
    const ChartAttributes& a = *f.attributes;
    std::vector<std::uint32_t> tags;
    auto tag = [&](const char* key, std::string value) {
      tags.push_back(Index(keys_, key));
      tags.push_back(Index(values_, std::move(value)));
    };
    if (!a.cls.empty()) tag("_l", EncodedValue(&a.cls, {}));
    if (a.drval1) tag("drval1", EncodedValue(nullptr, a.drval1));
    if (a.drval2) tag("drval2", EncodedValue(nullptr, a.drval2));
    if (!a.name.empty()) tag("name", EncodedValue(&a.name, {}));
    if (!a.buoycol.empty()) tag("buoycol", EncodedValue(&a.buoycol, {}));
    if (!a.src.empty()) tag("src", EncodedValue(&a.src, {}));
    std::string feature;
    Packed(feature, 2, tags);
    // The enum's number is written as it is, so Shape's values must match the format's: 1 point, 2
    // line, 3 polygon.
    Varint(feature, 3, static_cast<std::uint64_t>(f.shape));
    Packed(feature, 4, Geometry(f));
    features_.push_back(std::move(feature));
  }

  // Without any features this still gives a layer with its name, extent and version, which is what
  // the empty tile of a country without data contains.
  std::string Tile() const {
    std::string layer;
    Bytes(layer, 1, "merged");
    for (const auto& f : features_) Bytes(layer, 2, f);
    for (const auto& k : keys_) Bytes(layer, 3, k);
    for (const auto& v : values_) Bytes(layer, 4, v);
    Varint(layer, 5, kExtent);
    Varint(layer, 15, 2);
    std::string tile;
    Bytes(tile, 3, layer);
    return tile;
  }

 private:
  // Items are only ever appended, so indexes already encoded in earlier features stay valid.
  static std::uint32_t Index(std::vector<std::string>& list, std::string item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) return static_cast<std::uint32_t>(it - list.begin());
    list.push_back(std::move(item));
    return static_cast<std::uint32_t>(list.size() - 1);
  }
  std::vector<std::string> keys_, values_, features_;
};

}  // namespace

// Web Mercator, with kExtent units per tile, the origin in the north-west and y growing
// southwards. Longitude 0 at zoom 12 gives 180 / 360 * 4096 = 2048 tiles from the left.
std::array<double, 2> WorldUnits(LonLat p, int z) {
  const double scale = std::ldexp(1.0, z) * kExtent;
  // The limit is where the projected world becomes square; nearer the poles y would run off
  // towards infinity.
  const double lat = std::clamp(p.lat, -85.05112878, 85.05112878) * reference::kPi / 180;
  const double x = (p.lon + 180) / 360 * scale;
  const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / reference::kPi) / 2 * scale;
  return {x, y};
}

std::optional<TileFeature> ClipToTile(const ChartFeature& feature, int z, std::uint32_t x, std::uint32_t y) {
  const Point origin{static_cast<double>(x) * kExtent, static_cast<double>(y) * kExtent};
  auto local = [&](LonLat p) {
    const auto w = WorldUnits(p, z);
    return Point{w[0] - origin[0], w[1] - origin[1]};
  };
  TileFeature out{feature.shape, {}, &feature.attributes};
  const Rect grown{-kBuffer, kExtent + kBuffer};
  switch (feature.shape) {
    case Shape::kPoint:
      for (const auto& part : feature.parts) {
        const Point p = local(part.front());
        // Half-open and without the buffer, so a point on a shared edge belongs to one tile and is
        // not drawn twice.
        if (p[0] >= 0 && p[0] < kExtent && p[1] >= 0 && p[1] < kExtent) {
          TilePoint q = Round(p);
          // A position less than half a unit below kExtent would round up to kExtent, outside the
          // range just tested.
          q = {std::min(q[0], kExtent - 1), std::min(q[1], kExtent - 1)};
          out.parts.push_back({q});
        }
      }
      break;
    case Shape::kLine:
      for (const auto& part : feature.parts) {
        std::vector<Point> run;
        auto flush = [&] {
          auto q = Quantise(run, false);
          // A line that shrinks to a single grid point is dropped.
          if (q.size() >= 2) out.parts.push_back(std::move(q));
          run.clear();
        };
        for (std::size_t i = 1; i < part.size(); ++i) {
          auto seg = ClipSegment(local(part[i - 1]), local(part[i]), grown);
          if (!seg) {
            flush();
            continue;
          }
          if (!run.empty() && run.back() != seg->first) flush();
          if (run.empty()) run.push_back(seg->first);
          run.push_back(seg->second);
        }
        flush();
      }
      break;
    case Shape::kPolygon:
      for (std::size_t r = 0; r < feature.parts.size(); ++r) {
        std::vector<Point> ring;
        for (const auto& p : feature.parts[r]) ring.push_back(local(p));
        auto q = Quantise(ClipRing(std::move(ring), grown), true);
        const double area = q.size() >= 3 ? TwiceArea(q) : 0;
        if (area == 0) {
          if (r == 0) return std::nullopt;  // the outer ring vanished: so does the polygon
          continue;
        }
        const bool outer = r == 0;
        // The first ring is the outer one and any others are holes. Winding is how a reader tells
        // them apart, so the outer ring is made clockwise and holes counter-clockwise, whatever
        // the input had.
        if ((area > 0) != outer) std::reverse(q.begin(), q.end());
        out.parts.push_back(std::move(q));
      }
      break;
  }
  if (out.parts.empty()) return std::nullopt;
  return out;
}

std::string EncodeTile(const std::vector<TileFeature>& features) {
  LayerWriter layer;
  for (const auto& f : features) layer.Add(f);
  return layer.Tile();
}

std::map<std::uint64_t, std::string> CutTiles(const std::vector<ChartFeature>& features, int min_zoom, int max_zoom) {
  std::map<std::uint64_t, std::string> tiles;
  for (int z = min_zoom; z <= max_zoom; ++z) {
    const double last = std::ldexp(1.0, z) - 1;
    std::map<std::uint64_t, std::vector<TileFeature>> by_tile;
    for (const auto& f : features) {
      // A feature without points keeps this inverted box, which clamps to a start at the last tile
      // and an end at 0, so above zoom 0 the loops do not run.
      double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
      for (const auto& part : f.parts)
        for (const auto& p : part) {
          const auto w = WorldUnits(p, z);
          for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], w[i]), hi[i] = std::max(hi[i], w[i]);
        }
      // Lines and polygons also reach tiles they only touch through the buffer, so the search has
      // to be as wide as the clipping.
      const double pad = f.shape == Shape::kPoint ? 0 : kBuffer;
      auto tile_of = [&](double v) { return std::clamp(std::floor(v / kExtent), 0.0, last); };
      for (double ty = tile_of(lo[1] - pad); ty <= tile_of(hi[1] + pad); ++ty)
        for (double tx = tile_of(lo[0] - pad); tx <= tile_of(hi[0] + pad); ++tx) {
          const auto x = static_cast<std::uint32_t>(tx), y = static_cast<std::uint32_t>(ty);
          // The box can cover tiles the shape itself misses, such as those beside a diagonal line;
          // these get no entry.
          if (auto clipped = ClipToTile(f, z, x, y)) by_tile[TileId(z, x, y)].push_back(std::move(*clipped));
        }
    }
    for (const auto& [id, list] : by_tile) tiles.emplace(id, Gzip(EncodeTile(list)));
  }
  return tiles;
}

}  // namespace halovarde::ienc
