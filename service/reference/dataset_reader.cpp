/*
 * Reads a dataset directory, described by its manifest.json, into one Dataset. GeoJSON layers give
 * the waterways and the points on them; delimited files give the code tables. Both pass through
 * Fields, which maps each file's own names to ours. Waterway pieces are chained into axes, then
 * points are projected onto them to settle waterway codes, kilometres and identifiers, in that
 * order. Unusable files or manifest entries throw DatasetError, while an error in a single layer
 * feature becomes a warning and skips that feature.
 */
#include "reference/dataset_reader.h"

#include "reference/axis_locator.h"
#include "reference/crs.h"
#include "reference/spatial_index.h"
#include "reference/text.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace halovarde::reference {
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are, with no line-end conversion.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DatasetError("fichier illisible : " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

json::value ParseJsonFile(const fs::path& path) {
  // The error code form is used so that a syntax error can be reported with the path of the file.
  boost::system::error_code ec;
  json::value v = json::parse(ReadFile(path), ec);
  if (ec) throw DatasetError("JSON invalide dans " + path.string() + " : " + ec.message());
  return v;
}

// The report is optional; with a null pointer warnings are dropped.
void Warn(ReadReport* report, std::string line) {
  if (report) report->warnings.push_back(std::move(line));
}

// How one file's properties (or columns) map to our fields.
struct Source {
  fs::path file;
  Crs crs = Crs::kWgs84;
  // Set when the manifest names the system; ReadFeatures then ignores the one in the file.
  bool crs_given = false;
  char delimiter = '\t';
  json::object properties;  // field -> property name or list of candidate names
  json::object defaults;    // field -> constant used when the property is absent
  json::object scale;       // field -> factor applied to numbers (units)
};

// A layer or table may be listed as one object or as an array of them. A null `listed`, meaning
// the key is absent from the manifest, gives no sources and is not an error.
std::vector<Source> ReadSources(const fs::path& dir, const json::value* listed) {
  std::vector<Source> out;
  if (!listed) return out;
  auto one = [&](const json::value& v) {
    if (!v.is_object()) throw DatasetError("manifest.json : une couche doit être un objet");
    const json::object& o = v.as_object();
    Source s;
    const json::value* file = o.if_contains("file");
    if (!file || !file->is_string()) throw DatasetError("manifest.json : « file » manquant");
    const fs::path rel(std::string(file->as_string()));
    // Checked after normalising: "a/../b.json" stays inside and is accepted, "a/../../b.json"
    // becomes "../b.json" and is refused.
    if (rel.is_absolute() || rel.lexically_normal().string().starts_with(".."))
      throw DatasetError("manifest.json : chemin hors du dossier : " + rel.string());
    s.file = dir / rel;
    if (const auto* c = o.if_contains("crs"); c && c->is_string()) {
      auto crs = ParseCrs(std::string(c->as_string()));
      if (!crs) throw DatasetError("système de coordonnées non pris en charge : " +
                                   std::string(c->as_string()));
      s.crs = *crs;
      s.crs_given = true;
    }
    // A tab may be written as a real tab or as the two characters backslash and t. For other texts
    // only the first character counts.
    if (const auto* d = o.if_contains("delimiter"); d && d->is_string() && !d->as_string().empty())
      s.delimiter = d->as_string() == "\\t" ? '\t' : d->as_string()[0];
    if (const auto* p = o.if_contains("properties"); p && p->is_object()) s.properties = p->as_object();
    if (const auto* p = o.if_contains("defaults"); p && p->is_object()) s.defaults = p->as_object();
    if (const auto* p = o.if_contains("scale"); p && p->is_object()) s.scale = p->as_object();
    out.push_back(std::move(s));
  };
  if (listed->is_array())
    for (const auto& v : listed->as_array()) one(v);
  else
    one(*listed);
  return out;
}

// Field access over a GeoJSON properties object, through the source's mapping.
class Fields {
 public:
  // Only references are kept, so a Fields object must not outlive the source and properties it was
  // made from.
  Fields(const Source& src, const json::object& props) : src_(src), props_(props) {}

  // Looks under the mapped name, or each candidate name in turn, then falls back to the default.
  // Null and empty text count as absent: with "name" mapped to ["nom", "label"], an empty "nom"
  // lets "label" answer. Once a field is mapped, its own name is no longer tried.
  const json::value* Raw(std::string_view field) const {
    auto look = [&](std::string_view name) -> const json::value* {
      const json::value* v = props_.if_contains(name);
      return v && !v->is_null() && !(v->is_string() && v->as_string().empty()) ? v : nullptr;
    };
    if (const json::value* m = src_.properties.if_contains(field)) {
      if (m->is_string()) {
        if (auto* v = look(m->as_string())) return v;
      } else if (m->is_array()) {
        for (const auto& name : m->as_array())
          if (name.is_string())
            if (auto* v = look(name.as_string())) return v;
      }
    } else if (auto* v = look(field)) {
      return v;
    }
    const json::value* d = src_.defaults.if_contains(field);
    return d && !d->is_null() ? d : nullptr;
  }

  // Codes may be stored as numbers, so 12 becomes "12". An absent field gives an empty string,
  // which callers treat as missing.
  std::string Str(std::string_view field) const {
    const json::value* v = Raw(field);
    if (!v) return {};
    if (v->is_string()) return std::string(v->as_string());
    if (v->is_int64()) return std::to_string(v->as_int64());
    if (v->is_uint64()) return std::to_string(v->as_uint64());
    if (v->is_double()) {
      std::ostringstream ss;
      ss << v->as_double();
      return ss.str();
    }
    if (v->is_bool()) return v->as_bool() ? "true" : "false";
    return json::serialize(*v);
  }

  // Text is accepted with a decimal comma and spaces between digits: "1 250,5" gives 1250.5. The
  // whole text must be a number, so "12 m" gives nothing. The scale applies to defaults as well,
  // because Raw has already chosen between the two.
  std::optional<double> Num(std::string_view field) const {
    const json::value* v = Raw(field);
    if (!v) return std::nullopt;
    std::optional<double> out;
    if (v->is_number()) {
      out = v->to_number<double>();
    } else if (v->is_string()) {
      std::string s(v->as_string());
      std::replace(s.begin(), s.end(), ',', '.');
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
      double d = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
      if (ec == std::errc() && p == s.data() + s.size()) out = d;
    }
    // from_chars also reads "inf" and "nan", which would spoil later distance and kilometre sums.
    if (out && !std::isfinite(*out)) out.reset();
    if (out)
      if (const json::value* f = src_.scale.if_contains(field); f && f->is_number())
        *out *= f->to_number<double>();
    return out;
  }

  bool Bool(std::string_view field) const {
    const json::value* v = Raw(field);
    if (!v) return false;
    if (v->is_bool()) return v->as_bool();
    if (v->is_number()) return v->to_number<double>() != 0;
    // Only the listed words count as true; other text is false, just like an absent field.
    const std::string s = FoldForSearch(Str(field));
    return s == "true" || s == "oui" || s == "yes" || s == "ja" || s == "1" || s == "o" ||
           s == "y";
  }

 private:
  const Source& src_;
  const json::object& props_;
};

// --- GeoJSON geometry -----------------------------------------------------------------

LonLat ReadPosition(const json::value& v, Crs crs) {
  // GeoJSON puts x, or longitude, first. Further numbers such as a height are ignored.
  const json::array& a = v.as_array();
  if (a.size() < 2) throw DatasetError("position GeoJSON incomplète");
  return ToWgs84(crs, a[0].to_number<double>(), a[1].to_number<double>());
}

std::vector<LonLat> ReadLine(const json::value& v, Crs crs) {
  std::vector<LonLat> out;
  for (const auto& p : v.as_array()) out.push_back(ReadPosition(p, crs));
  return out;
}

// Every line of a LineString or MultiLineString; nothing for other types.
std::vector<std::vector<LonLat>> ReadLines(const json::object& geometry, Crs crs) {
  std::vector<std::vector<LonLat>> out;
  const std::string type(geometry.at("type").as_string());
  const json::value& coords = geometry.at("coordinates");
  if (type == "LineString") out.push_back(ReadLine(coords, crs));
  if (type == "MultiLineString")
    for (const auto& l : coords.as_array()) out.push_back(ReadLine(l, crs));
  return out;
}

// A representative point: the point itself, the first of a MultiPoint, the middle vertex of a
// line, the mean of a polygon's outer ring.
std::optional<LonLat> ReadPoint(const json::object& geometry, Crs crs) {
  const std::string type(geometry.at("type").as_string());
  const json::value& c = geometry.at("coordinates");
  if (type == "Point") return ReadPosition(c, crs);
  if (type == "MultiPoint" && !c.as_array().empty()) return ReadPosition(c.as_array()[0], crs);
  if (type == "LineString" && !c.as_array().empty()) {
    auto line = ReadLine(c, crs);
    // With 5 vertices this is the third, with 4 also the third. The line is not empty here, so the
    // index is within range.
    return line[line.size() / 2];
  }
  const json::value* ring = nullptr;
  if (type == "Polygon" && !c.as_array().empty()) ring = &c.as_array()[0];
  // Only the outer ring of the first polygon is used.
  if (type == "MultiPolygon" && !c.as_array().empty() && !c.as_array()[0].as_array().empty())
    ring = &c.as_array()[0].as_array()[0];
  if (ring) {
    auto pts = ReadLine(*ring, crs);
    // A closed ring repeats its first vertex at the end, which would count twice in the mean: a
    // square has 5 positions but 4 are averaged.
    if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    if (pts.empty()) return std::nullopt;
    LonLat sum{0, 0};
    for (auto p : pts) sum = {sum.lon + p.lon, sum.lat + p.lat};
    return LonLat{sum.lon / pts.size(), sum.lat / pts.size()};
  }
  return std::nullopt;
}

// Both pointers lead into the parsed document, or to a shared empty object for the properties. The
// document must therefore stay alive while features are in use, as ForEachFeature ensures.
struct Feature {
  const json::object* properties;
  const json::object* geometry;  // null when absent
};

// Reads a FeatureCollection; the file's own "crs" member applies unless the manifest names one.
std::vector<Feature> ReadFeatures(const json::value& doc, Source& src) {
  std::vector<Feature> out;
  if (!doc.is_object()) throw DatasetError(src.file.string() + " : pas un objet GeoJSON");
  const json::object& o = doc.as_object();
  // The system found is written into `src`, so the callbacks that convert this file's geometry use
  // it. An unsupported one throws, because the coordinates could not be placed.
  if (!src.crs_given)
    if (const auto* crs = o.if_contains("crs"); crs && crs->is_object())
      if (const auto* props = crs->as_object().if_contains("properties"); props && props->is_object())
        if (const auto* name = props->as_object().if_contains("name"); name && name->is_string()) {
          auto c = ParseCrs(std::string(name->as_string()));
          if (!c)
            throw DatasetError(src.file.string() + " : système de coordonnées non pris en charge : " +
                               std::string(name->as_string()));
          src.crs = *c;
        }
  // Stands in for missing properties, so that Fields can still supply the manifest's defaults.
  static const json::object kEmpty;
  const json::value* features = o.if_contains("features");
  if (!features || !features->is_array())
    throw DatasetError(src.file.string() + " : « features » manquant");
  for (const auto& f : features->as_array()) {
    if (!f.is_object()) continue;
    const auto* props = f.as_object().if_contains("properties");
    const auto* geom = f.as_object().if_contains("geometry");
    out.push_back({props && props->is_object() ? &props->as_object() : &kEmpty,
                   geom && geom->is_object() ? &geom->as_object() : nullptr});
  }
  return out;
}

// The try block surrounds only the callback. Bad JSON, a missing "features" or an unsupported
// system therefore ends the read, whereas a feature that throws is reported by file name and
// number, counted from 1, and the next one follows. Callbacks should append to the dataset as
// their last step, so that a failure leaves nothing half read.
template <typename Fn>
void ForEachFeature(std::vector<Source>& sources, ReadReport* report, Fn&& fn) {
  for (Source& src : sources) {
    const json::value doc = ParseJsonFile(src.file);
    std::size_t index = 0;
    for (const Feature& f : ReadFeatures(doc, src)) {
      ++index;
      try {
        fn(src, Fields(src, *f.properties), f.geometry);
      } catch (const std::exception& e) {
        Warn(report, src.file.filename().string() + " #" + std::to_string(index) + " : " + e.what());
      }
    }
  }
}

// --- waterways ------------------------------------------------------------------------

struct Vertex {
  LonLat p;
  // Known only when the file gives a kilometre for this vertex.
  std::optional<double> km;
};

// Holds at least two vertices: ReadWaterways drops shorter lines, and ChainPieces takes the front
// and back without checking.
struct Piece {
  std::vector<Vertex> v;
};

// Joins the pieces of one waterway whose ends meet into as few chains as possible.
std::vector<std::vector<Vertex>> ChainPieces(std::vector<Piece> pieces, double tol_m) {
  std::vector<std::vector<Vertex>> chains;
  std::vector<bool> used(pieces.size(), false);
  for (std::size_t start = 0; start < pieces.size(); ++start) {
    if (used[start]) continue;
    used[start] = true;
    std::vector<Vertex> chain = pieces[start].v;
    // Passes are repeated until one adds nothing, since a new piece can bring the end near one
    // already passed over. With A-B, C-D and B-C, the first pass skips C-D and joins B-C; the
    // second joins C-D.
    for (bool grown = true; grown;) {
      grown = false;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (used[i]) continue;
        auto& v = pieces[i].v;
        auto near = [&](const Vertex& a, const Vertex& b) { return HaversineM(a.p, b.p) <= tol_m; };
        // Four ways to meet: a piece goes after the end or before the start, reversed where
        // needed, so the first piece sets the direction of the chain. The vertex at the joint is
        // left out of the added piece, or the axis would contain it twice.
        if (near(chain.back(), v.front())) {
          chain.insert(chain.end(), v.begin() + 1, v.end());
        } else if (near(chain.back(), v.back())) {
          chain.insert(chain.end(), v.rbegin() + 1, v.rend());
        } else if (near(chain.front(), v.back())) {
          chain.insert(chain.begin(), v.begin(), v.end() - 1);
        } else if (near(chain.front(), v.front())) {
          chain.insert(chain.begin(), v.rbegin(), v.rend() - 1);
        } else {
          continue;
        }
        used[i] = true;
        grown = true;
      }
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

void ReadWaterways(Dataset& ds, std::vector<Source> sources, ReadReport* report) {
  struct Group {
    Waterway attrs;
    std::vector<Piece> pieces;
  };
  // The map finds a group by code; `order` remembers first appearance, which decides the order of
  // the waterways in the dataset.
  std::map<std::string, Group> groups;
  std::vector<std::string> order;
  ForEachFeature(sources, report, [&](const Source& src, const Fields& f, const json::object* g) {
    if (!g) throw DatasetError("géométrie absente");
    std::string id = f.Str("id");
    const std::string name = f.Str("name");
    // A waterway without a code is grouped by its name.
    if (id.empty()) id = name;
    if (id.empty()) throw DatasetError("voie sans code ni nom");
    auto lines = ReadLines(*g, src.crs);
    if (lines.empty()) throw DatasetError("géométrie non linéaire");
    auto [it, inserted] = groups.try_emplace(id);
    Group& grp = it->second;
    // Attributes come from the first feature with this code. Later ones add only their geometry.
    if (inserted) {
      order.push_back(id);
      Waterway& w = grp.attrs;
      w.id = id;
      w.name = name.empty() ? id : name;
      w.country = f.Str("country");
      w.cemt_class = f.Str("cemt_class");
      w.max_length_m = f.Num("max_length_m");
      w.max_beam_m = f.Num("max_beam_m");
      w.max_draught_m = f.Num("max_draught_m");
      w.max_air_draught_m = f.Num("max_air_draught_m");
      w.speed_kmh = f.Num("speed_kmh");
      w.km_start = f.Num("km_start");
      w.km_end = f.Num("km_end");
      w.source = f.Str("source");
    }
    // Kilometres per vertex, when the file gives them as an array.
    std::vector<std::optional<double>> vertex_km;
    // An entry that is not a number stays as an empty value, so that positions in the array still
    // match the vertices.
    if (const json::value* vk = f.Raw("vertex_km"); vk && vk->is_array())
      for (const auto& k : vk->as_array())
        vertex_km.push_back(k.is_number() ? std::optional<double>(k.to_number<double>())
                                          : std::nullopt);
    std::size_t offset = 0;
    for (auto& line : lines) {
      if (line.size() < 2) continue;
      Piece piece;
      // Vertex kilometres are used only when the feature is a single line. Vertices beyond the end
      // of the array get none.
      for (std::size_t i = 0; i < line.size(); ++i)
        piece.v.push_back({line[i], offset + i < vertex_km.size() && lines.size() == 1
                                        ? vertex_km[offset + i]
                                        : std::nullopt});
      offset += line.size();
      grp.pieces.push_back(std::move(piece));
    }
  });
  for (const std::string& id : order) {
    Group& grp = groups[id];
    // Ends may lie a tenth of the snap tolerance apart, but at least 1 m: a tolerance of 50 gives
    // 5 m, one of 5 gives 1 m.
    auto chains = ChainPieces(std::move(grp.pieces), std::max(1.0, ds.snap_tolerance_m / 10));
    for (std::size_t c = 0; c < chains.size(); ++c) {
      Waterway w = grp.attrs;
      // The first chain keeps the plain code and the next are "X/2", "X/3". AxisLocator cuts at
      // that slash to find all pieces under "X", so the two must agree.
      if (c > 0) w.id = id + "/" + std::to_string(c + 1);
      double along = 0;
      for (std::size_t i = 0; i < chains[c].size(); ++i) {
        // Distances use the same HaversineM sum as AxisLocator, so anchors from vertices and from
        // projected points share one scale.
        if (i > 0) along += HaversineM(chains[c][i - 1].p, chains[c][i].p);
        w.axis.push_back(chains[c][i].p);
        if (chains[c][i].km) w.km_anchors.push_back({along, *chains[c][i].km});
      }
      ds.waterways.push_back(std::move(w));
    }
  }
}

// --- point layers -----------------------------------------------------------------------

// `gates`: two positions [[lon, lat], [lon, lat]] in the layer's reference system; anything
// else leaves the lock without gates.
void ParseGates(const Fields& f, Crs crs, Lock& l) {
  const json::value* raw = f.Raw("gates");
  if (!raw || !raw->is_array() || raw->as_array().size() != 2) return;
  // Both positions are checked before either is stored, so a lock never ends up with just one
  // gate.
  for (const auto& p : raw->as_array())
    if (!p.is_array() || p.as_array().size() < 2 || !p.as_array()[0].is_number() || !p.as_array()[1].is_number()) return;
  l.gate_a = ReadPosition(raw->as_array()[0], crs);
  l.gate_b = ReadPosition(raw->as_array()[1], crs);
}

// Accepts an array of objects, a text list, or two single fields that are used only when the list
// gave nothing. Entries that cannot be read are left out. Scale factors reach only the single
// fields, since the list is taken raw.
std::vector<Chamber> ParseChambers(const Fields& f) {
  std::vector<Chamber> out;
  const json::value* raw = f.Raw("chambers");
  if (raw && raw->is_array()) {
    for (const auto& c : raw->as_array()) {
      if (!c.is_object()) continue;
      const auto* l = c.as_object().if_contains("length_m");
      const auto* w = c.as_object().if_contains("width_m");
      if (l && w && l->is_number() && w->is_number())
        out.push_back({l->to_number<double>(), w->to_number<double>()});
    }
  } else if (raw && raw->is_string()) {
    // "185x24;125x12" (metres, decimal point or comma)
    std::string text(raw->as_string());
    // "185x24;125x12,5" is read as 185 by 24 and 125 by 12.5.
    std::replace(text.begin(), text.end(), ',', '.');
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ';')) {
      double l = 0, w = 0;
      char x = 0;
      std::stringstream is(item);
      if (is >> l >> x >> w && (x == 'x' || x == 'X' || x == '*')) out.push_back({l, w});
    }
  }
  const auto l = f.Num("chamber_length_m"), w = f.Num("chamber_width_m");
  if (out.empty() && l && w) out.push_back({*l, *w});
  return out;
}

// Throwing here makes ForEachFeature skip the feature with a warning, so points without a position
// do not enter the dataset.
LonLat RequirePoint(const Source& src, const json::object* g) {
  if (!g) throw DatasetError("géométrie absente");
  auto p = ReadPoint(*g, src.crs);
  if (!p) throw DatasetError("géométrie sans position");
  return *p;
}

std::string RequireName(const Fields& f) {
  std::string name = f.Str("name");
  if (name.empty()) throw DatasetError("nom absent");
  return name;
}

// Kept aside while the layers are read, because a kilometre point can be placed only once the axes
// exist.
struct KmPoint {
  std::string waterway_id;
  LonLat position;
  double km;
};

void ReadNetworkLayers(Dataset& ds, const fs::path& dir, const json::object& layers,
                       std::vector<KmPoint>& km_points, ReadReport* report) {
  ReadWaterways(ds, ReadSources(dir, layers.if_contains("waterways")), report);
  auto kms = ReadSources(dir, layers.if_contains("km_points"));
  ForEachFeature(kms, report, [&](const Source& s, const Fields& f, const json::object* g) {
    auto km = f.Num("km");
    if (!km) throw DatasetError("kilomètre absent");
    km_points.push_back({f.Str("waterway_id"), RequirePoint(s, g), *km});
  });
  auto locks = ReadSources(dir, layers.if_contains("locks"));
  ForEachFeature(locks, report, [&](const Source& s, const Fields& f, const json::object* g) {
    Lock l;
    // Position and name are required and read first; the other fields may be missing.
    l.position = RequirePoint(s, g);
    l.name = RequireName(f);
    l.id = f.Str("id");
    l.isrs = f.Str("isrs");
    l.waterway_id = f.Str("waterway_id");
    l.country = f.Str("country");
    l.commune = f.Str("commune");
    l.pk_km = f.Num("pk_km");
    // Assigned only when given, so the default of Lock survives an absent field.
    if (auto t = f.Str("lock_type"); !t.empty()) l.lock_type = t;
    l.chambers = ParseChambers(f);
    l.length_max_m = f.Num("length_max_m");
    l.width_max_m = f.Num("width_max_m");
    l.draught_max_m = f.Num("draught_max_m");
    l.fall_m = f.Num("fall_m");
    l.manager = f.Str("manager");
    l.vhf_channel = f.Str("vhf_channel");
    l.phone = f.Str("phone");
    l.hours_pattern = f.Str("hours_pattern");
    ParseGates(f, s.crs, l);
    l.source = f.Str("source");
    ds.locks.push_back(std::move(l));
  });
  auto bridges = ReadSources(dir, layers.if_contains("bridges"));
  ForEachFeature(bridges, report, [&](const Source& s, const Fields& f, const json::object* g) {
    Bridge b;
    b.position = RequirePoint(s, g);
    b.name = RequireName(f);
    b.id = f.Str("id");
    b.waterway_id = f.Str("waterway_id");
    b.pk_km = f.Num("pk_km");
    // Sources in metres need a scale of 100 in the manifest: 5.25 becomes 525. Rounding rather
    // than cutting off protects against results such as 524.9999.
    if (auto c = f.Num("clearance_cm")) b.clearance_cm = static_cast<int>(std::lround(*c));
    b.movable = f.Bool("movable");
    b.source = f.Str("source");
    ds.bridges.push_back(std::move(b));
  });
  auto ports = ReadSources(dir, layers.if_contains("ports"));
  ForEachFeature(ports, report, [&](const Source& s, const Fields& f, const json::object* g) {
    Port p;
    p.position = RequirePoint(s, g);
    p.name = RequireName(f);
    p.id = f.Str("id");
    // The kind also enters the generated identifier of a port, so changing it changes that
    // identifier.
    if (auto k = f.Str("kind"); !k.empty()) p.kind = k;
    p.waterway_id = f.Str("waterway_id");
    p.country = f.Str("country");
    p.commune = f.Str("commune");
    p.locode = f.Str("locode");
    p.isrs = f.Str("isrs");
    p.pk_km = f.Num("pk_km");
    p.source_label = f.Str("source_label");
    p.source = f.Str("source");
    ds.ports.push_back(std::move(p));
  });
  auto stations = ReadSources(dir, layers.if_contains("stations"));
  ForEachFeature(stations, report, [&](const Source& s, const Fields& f, const json::object* g) {
    GaugingStation st;
    st.position = RequirePoint(s, g);
    st.name = RequireName(f);
    st.id = f.Str("id");
    st.code = f.Str("code");
    st.waterway_id = f.Str("waterway_id");
    st.measures = f.Str("measures");
    st.provider = f.Str("provider");
    st.source = f.Str("source");
    ds.stations.push_back(std::move(st));
  });
}

// --- nomenclatures ------------------------------------------------------------------------

// Rows of delimited files as field -> text, through the column mapping.
template <typename Fn>
void ForEachRow(const std::vector<Source>& sources, Fn&& fn) {
  // Unlike the layers, tables have no warnings for single rows: a file that cannot be parsed stops
  // the read, with its path in the message.
  for (const Source& src : sources) {
    DelimitedTable t;
    try {
      t = ParseDelimited(ReadFile(src.file), src.delimiter);
    } catch (const std::runtime_error& e) {
      throw DatasetError(src.file.string() + " : " + e.what());
    }
    for (const auto& row : t.rows) {
      json::object props;
      // Cells become properties named after their column, so mappings, defaults and scales work as
      // they do for GeoJSON. The object lives for one call only, and callbacks must copy what they
      // keep.
      for (std::size_t i = 0; i < t.columns.size(); ++i) props[t.columns[i]] = row[i];
      fn(Fields(src, props));
    }
  }
}

void ReadTables(Dataset& ds, const fs::path& dir, const json::object& tables) {
  ForEachRow(ReadSources(dir, tables.if_contains("hs_codes")), [&](const Fields& f) {
    if (auto code = f.Str("code"); !code.empty())
      ds.hs_codes.push_back({code, f.Str("nst_code"), f.Str("name_fr"), f.Str("source")});
  });
  ForEachRow(ReadSources(dir, tables.if_contains("adn")), [&](const Fields& f) {
    AdnEntry e;
    e.un_number = f.Str("un_number");
    if (e.un_number.empty()) return;
    e.code = f.Str("code");
    e.proper_shipping_name_fr = f.Str("proper_shipping_name_fr");
    e.hazard_class = f.Str("hazard_class");
    e.packing_group = f.Str("packing_group");
    // One UN number can have several packing groups, so the group is added to tell them apart:
    // "1203" with "II" gives "1203-II", and "1203" alone stays as it is.
    if (e.code.empty()) e.code = e.un_number + (e.packing_group.empty() ? "" : "-" + e.packing_group);
    e.hazard_cones = static_cast<int>(f.Num("hazard_cones").value_or(0));
    e.notes = f.Str("notes");
    e.source = f.Str("source");
    ds.adn.push_back(std::move(e));
  });
  ForEachRow(ReadSources(dir, tables.if_contains("ship_types")), [&](const Fields& f) {
    if (auto code = f.Str("code"); !code.empty())
      ds.ship_types.push_back({code, f.Str("name_fr"), f.Str("name_en"), f.Str("name_nl"),
                               f.Str("name_de"), f.Str("source")});
  });
  ForEachRow(ReadSources(dir, tables.if_contains("locodes")), [&](const Fields& f) {
    Locode l;
    l.code = f.Str("code");
    if (l.code.empty()) {
      // UN/LOCODE files give the country and the place in two columns.
      l.code = f.Str("country") + f.Str("location");
    }
    // "FR PAR" becomes "FRPAR". The length check below then drops rows that hold only a country.
    l.code.erase(std::remove(l.code.begin(), l.code.end(), ' '), l.code.end());
    if (l.code.size() != 5) return;
    l.country = f.Str("country");
    if (l.country.empty()) l.country = l.code.substr(0, 2);
    l.name = f.Str("name");
    l.subdivision = f.Str("subdivision");
    l.functions = f.Str("functions");
    const auto lat = f.Num("lat"), lon = f.Num("lon");
    // A position needs both values; with only one it stays empty.
    if (lat && lon) l.position = LonLat{*lon, *lat};
    l.source = f.Str("source");
    ds.locodes.push_back(std::move(l));
  });
}

// --- finishing ------------------------------------------------------------------------------

// Indices of a longest run of anchors whose kilometres rise strictly (or fall, with `sign`
// -1) along the axis; anchors are sorted by distance along it.
std::vector<std::size_t> LongestMonotonic(const std::vector<KmAnchor>& a, double sign) {
  // `tails[n]` is the anchor that ends the best run of n + 1 found so far, and `prev` links each
  // anchor to the one before it in its run. For kilometres 10, 12, 11, 13 rising, 11 replaces 12
  // as the end of the runs of two, 13 extends it, and the result is 10, 11, 13.
  std::vector<std::size_t> tails, prev(a.size(), SIZE_MAX);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Negating the kilometres turns a falling run into a rising one, so one search serves both
    // directions.
    const double v = sign * a[i].km;
    // First tail whose value is >= v, among anchors strictly before along.
    std::size_t lo = 0, hi = tails.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      const KmAnchor& t = a[tails[mid]];
      // The next anchor must also lie strictly further along, so two anchors at the same spot are
      // never kept together and KmAt gets a span above zero between them.
      if (sign * t.km < v && t.along_m < a[i].along_m) lo = mid + 1; else hi = mid;
    }
    if (lo > 0) prev[i] = tails[lo - 1];
    if (lo == tails.size()) tails.push_back(i); else tails[lo] = i;
  }
  std::vector<std::size_t> out;
  // Follows the links back from the end of the longest run; SIZE_MAX marks its first anchor. The
  // indices come out last first, hence the reversal.
  for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = prev[i]) out.push_back(i);
  std::reverse(out.begin(), out.end());
  return out;
}

// Keeps the largest set of anchors whose kilometres run one way along the axis.
void CleanAnchors(Waterway& w, ReadReport* report) {
  auto& a = w.km_anchors;
  // LongestMonotonic needs the anchors in order along the axis. Kilometres break ties, so the
  // order in which sources were read does not matter.
  std::sort(a.begin(), a.end(), [](const KmAnchor& x, const KmAnchor& y) {
    return x.along_m < y.along_m || (x.along_m == y.along_m && x.km < y.km);
  });
  if (a.size() < 2) return;
  const auto up = LongestMonotonic(a, 1), down = LongestMonotonic(a, -1);
  // For 30, 20, 10, 40 the falling run has three anchors and the rising one two, so 40 is dropped
  // with a warning. Rising wins when both are equally long.
  const auto& keep = up.size() >= down.size() ? up : down;
  std::vector<KmAnchor> kept;
  // `keep` holds rising indices, so one cursor is enough to tell kept anchors from dropped ones.
  for (std::size_t i = 0, k = 0; i < a.size(); ++i) {
    if (k < keep.size() && keep[k] == i) {
      kept.push_back(a[i]);
      ++k;
    } else {
      Warn(report, w.id + " : PK " + std::to_string(a[i].km) + " hors séquence, ignoré");
    }
  }
  a = std::move(kept);
}

}  // namespace

// Without anchors it counts up from `km_start`, or 0; with one it counts up from that anchor. With
// more it interpolates: between km 10 at 1000 m and km 12.4 at 3000 m, 2000 m gives 11.2. Anchors
// must already be sorted, as CleanAnchors leaves them.
double KmAt(const Waterway& w, double along_m) {
  const auto& a = w.km_anchors;
  if (a.empty()) return w.km_start.value_or(0) + along_m / 1000.0;
  if (a.size() == 1) return a[0].km + (along_m - a[0].along_m) / 1000.0;
  // `hi` stays within 1 and the last index, so positions before the first anchor or after the last
  // are extended from the nearest pair: in the example above, 3500 m gives 13.
  std::size_t hi = 1;
  while (hi + 1 < a.size() && a[hi].along_m < along_m) ++hi;
  const KmAnchor& p = a[hi - 1];
  const KmAnchor& q = a[hi];
  const double span = q.along_m - p.along_m;
  if (span <= 0) return p.km;
  return p.km + (q.km - p.km) * (along_m - p.along_m) / span;
}

// The steps depend on each other: attaching gives locks a place for their kilometres, the anchors
// are cleaned once all are in, and only then can missing kilometres be computed. `axes` refers to
// `ds.waterways`, so no waterway may be added or removed here; adding anchors leaves the axes
// untouched.
void FinishDataset(Dataset& ds, ReadReport* report, double max_attach_m) {
  const AxisLocator axes(ds.waterways);
  auto attach = [&](std::string& waterway_id, LonLat p, const std::string& what) -> AxisMatch {
    // A point that names its waterway is placed on it at practically any distance; one without a
    // code must lie within `max_attach_m`.
    AxisMatch m = axes.Match(p, waterway_id, waterway_id.empty() ? max_attach_m : 1e9);
    bool adopt = waterway_id.empty();
    if (m.waterway < 0 && !waterway_id.empty()) {
      Warn(report, what + " : voie « " + waterway_id + " » inconnue, rattachée à la plus proche");
      m = axes.Match(p, "", max_attach_m);
      adopt = true;
    }
    // The code becomes that of the axis found, possibly a piece such as "X/2", or is emptied when
    // none is near. A code that matched is left as written.
    if (adopt) waterway_id = m.waterway >= 0 ? ds.waterways[m.waterway].id : std::string();
    if (m.waterway < 0) Warn(report, what + " : aucune voie à moins de " +
                                         std::to_string(static_cast<int>(max_attach_m)) + " m");
    return m;
  };
  // Kilometre anchors from the locks (their kilometre is the official one).
  for (Lock& l : ds.locks) {
    AxisMatch m = attach(l.waterway_id, l.position, "écluse " + l.name);
    // The anchor goes to the piece the lock was projected onto, since `along_m` is measured from
    // the start of that piece.
    if (m.waterway >= 0 && l.pk_km) ds.waterways[m.waterway].km_anchors.push_back({m.along_m, *l.pk_km});
  }
  for (Bridge& b : ds.bridges) attach(b.waterway_id, b.position, "pont " + b.name);
  for (Port& p : ds.ports) attach(p.waterway_id, p.position, "port " + p.name);
  for (GaugingStation& s : ds.stations) attach(s.waterway_id, s.position, "station " + s.name);
  for (Waterway& w : ds.waterways) {
    // The kilometres of the ends, when given, are anchors like the others.
    if (w.km_start) w.km_anchors.push_back({0, *w.km_start});
    if (w.km_end) w.km_anchors.push_back({PolylineLengthM(w.axis), *w.km_end});
    CleanAnchors(w, report);
  }
  // Kilometres of the points left without one.
  auto fill_km = [&](std::optional<double>& km, const std::string& waterway_id, LonLat p) {
    // A published kilometre is never overwritten, and a point without a waterway stays without
    // one.
    if (km || waterway_id.empty()) return;
    AxisMatch m = axes.Match(p, waterway_id, 1e9);
    // Rounded to the metre: 12.34567 becomes 12.346.
    if (m.waterway >= 0) km = std::round(KmAt(ds.waterways[m.waterway], m.along_m) * 1000) / 1000;
  };
  for (Lock& l : ds.locks) fill_km(l.pk_km, l.waterway_id, l.position);
  for (Bridge& b : ds.bridges) fill_km(b.pk_km, b.waterway_id, b.position);
  for (Port& p : ds.ports) fill_km(p.pk_km, p.waterway_id, p.position);
  // Stable identifiers.
  std::set<std::string> seen;
  // An empty identifier is derived from the kind and key. A duplicate is derived again from its
  // own value until it is free, so the first holder keeps it. `seen` is shared by locks, bridges,
  // ports and stations, which makes identifiers unique across all four and the order of these
  // loops significant.
  auto stable = [&](std::string& id, const std::string& kind, const std::string& key) {
    if (id.empty()) id = StableUuid(kind + ":" + key);
    while (!seen.insert(id).second) id = StableUuid(kind + ":" + id);
  };
  for (Lock& l : ds.locks)
    stable(l.id, "lock", l.isrs.empty() ? l.waterway_id + "|" + l.name : l.isrs);
  for (Bridge& b : ds.bridges) stable(b.id, "bridge", b.waterway_id + "|" + b.name);
  for (Port& p : ds.ports)
    stable(p.id, p.kind, p.isrs.empty() ? p.waterway_id + "|" + p.name : p.isrs);
  // The station code is preferred over the name as key, so renaming a station that has a code does
  // not change its generated identifier.
  for (GaugingStation& s : ds.stations) stable(s.id, "station", s.code.empty() ? s.name : s.code);
}

Dataset ReadDatasetDir(const fs::path& dir, ReadReport* report) {
  const json::value manifest = ParseJsonFile(dir / "manifest.json");
  if (!manifest.is_object()) throw DatasetError("manifest.json : objet attendu");
  const json::object& m = manifest.as_object();
  Dataset ds;
  // A missing key, or one that is not text, gives an empty string.
  auto text = [&](const char* key) {
    const auto* v = m.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
  };
  ds.name = text("name");
  ds.version = text("version");
  ds.description = text("description");
  // Must come before the layers are read, because ReadWaterways derives its joining distance from
  // it.
  if (const auto* t = m.if_contains("snap_tolerance_m"); t && t->is_number())
    ds.snap_tolerance_m = t->to_number<double>();
  std::vector<KmPoint> km_points;
  // Used when "layers" or "tables" is absent: each lookup then finds nothing, and that part of the
  // dataset stays empty.
  static const json::object kEmpty;
  const auto* layers = m.if_contains("layers");
  ReadNetworkLayers(ds, dir, layers && layers->is_object() ? layers->as_object() : kEmpty,
                    km_points, report);
  const auto* tables = m.if_contains("tables");
  ReadTables(ds, dir, tables && tables->is_object() ? tables->as_object() : kEmpty);
  {
    // Built only now, when the list of waterways is complete, and dropped before FinishDataset
    // builds its own.
    const AxisLocator axes(ds.waterways);
    for (const KmPoint& k : km_points) {
      // Without a code the point must lie within 2000 m of an axis. An unknown code is not
      // replaced by the nearest waterway, as it is for locks or ports: the point is skipped with a
      // warning.
      AxisMatch match = axes.Match(k.position, k.waterway_id, k.waterway_id.empty() ? 2000 : 1e9);
      if (match.waterway < 0) {
        Warn(report, "PK " + std::to_string(k.km) + " : aucune voie correspondante");
        continue;
      }
      ds.waterways[match.waterway].km_anchors.push_back({match.along_m, k.km});
    }
  }
  // Runs last, so that kilometre points are checked for sequence together with the anchors from
  // vertices, locks and waterway ends.
  FinishDataset(ds, report);
  return ds;
}

}  // namespace halovarde::reference
