#include "reference/reference_routes.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/db/database.h"
#include "core/http/api_error.h"
#include "reference/reference_service.h"
#include "reference/text.h"

namespace halovarde::reference {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;
using http::Request;
using http::Response;

namespace {

double Round(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

std::optional<double> ParseNumber(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Query parameters, collecting one VALIDATION_ERROR for all bad ones.
class Query {
 public:
  explicit Query(const Request& req) : req_(req) {}

  std::optional<double> Number(const char* name, double lo, double hi, bool required) {
    auto raw = req_.QueryParam(name);
    if (!raw || raw->empty()) {
      if (required) errors_.Add(name, "Valeur obligatoire");
      return std::nullopt;
    }
    auto v = ParseNumber(*raw);
    if (!v || *v < lo || *v > hi) {
      errors_.Add(name, "Nombre attendu entre " + Text(lo) + " et " + Text(hi));
      return std::nullopt;
    }
    return v;
  }
  int Limit(const char* name, int fallback, int max) {
    auto v = Number(name, 1, max, false);
    return v ? static_cast<int>(*v) : fallback;
  }
  std::string Str(const char* name) const {
    std::string s = req_.QueryParam(name).value_or("");
    const auto b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  }
  LonLat Position() {
    auto lat = Number("lat", -90, 90, true), lng = Number("lng", -180, 180, true);
    return {lng.value_or(0), lat.value_or(0)};
  }
  BBox Box() {
    BBox box;
    const std::string raw = Str("bbox");
    std::vector<double> parts;
    std::size_t start = 0;
    while (start <= raw.size() && !raw.empty()) {
      const auto comma = raw.find(',', start);
      auto v = ParseNumber(raw.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (!v) break;
      parts.push_back(*v);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (parts.size() != 4 || parts[0] > parts[2] || parts[1] > parts[3] || parts[0] < -180 || parts[2] > 180 ||
        parts[1] < -90 || parts[3] > 90)
      errors_.Add("bbox", "Boîte attendue : ouest,sud,est,nord en degrés");
    else
      box = {parts[0], parts[1], parts[2], parts[3]};
    return box;
  }
  void Check() const { errors_.ThrowIfAny(); }

 private:
  static std::string Text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  const Request& req_;
  FieldErrors errors_;
};

// "%text%" and "text%" patterns of a folded search text, wildcards escaped.
std::pair<std::string, std::string> LikePatterns(const std::string& search) {
  const std::string folded = db::EscapeLike(FoldForSearch(search));
  return {"%" + folded + "%", folded + "%"};
}

json::value OrNull(const db::Value& v) { return v.IsNull() ? json::value(nullptr) : v.ToJson(); }

// --- searches in the tables ---------------------------------------------------------------

std::string PlaceSource(const db::Row& r) {
  // What the place code is: an official berth's label, else the kind of code given.
  if (!r["source_label"].IsNull()) return r["source_label"].AsString();
  if (!r["locode"].IsNull()) return "UN/LOCODE";
  return r["isrs"].IsNull() ? "Référentiel" : "ISRS";
}

db::Result SearchPorts(Context& ctx, const std::string& search, int limit) {
  const auto [contains, prefix] = LikePatterns(search);
  return ctx.db().Query(
      "SELECT name, kind, waterway_name, country, locode, isrs, source_label, latitude, longitude FROM ref_ports"
      " WHERE name_search LIKE ? ESCAPE '\\'"
      " ORDER BY CASE WHEN name_search LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, name_search LIMIT ?",
      {contains, prefix, limit});
}

// A text search answered by `query` (folded search text, limit), each row shaped by `shape`;
// texts shorter than `min_chars` answer nothing.
template <typename Run, typename Shape>
json::array TextSearch(Request& req, Context& ctx, const char* param, const char* limit_param, int default_limit,
                       std::size_t min_chars, Run query, Shape shape) {
  Query q(req);
  const std::string search = q.Str(param);
  const int limit = q.Limit(limit_param, default_limit, 100);
  q.Check();
  json::array out;
  if (search.size() >= min_chars)
    for (const db::Row& r : query(ctx, search, limit).rows) out.push_back(shape(r));
  return out;
}

json::object PortJson(const db::Row& r) {
  return {{"name", r["name"].AsString()},
          {"waterway", OrNull(r["waterway_name"])},
          {"country", OrNull(r["country"])},
          {"locode", r["locode"].IsNull() ? OrNull(r["isrs"]) : r["locode"].ToJson()}};
}

Response Places(Request& req, Context& ctx) {
  return Response::Json(json::object{{"ports", TextSearch(req, ctx, "search", "limit", 10, 1, SearchPorts, [](const db::Row& r) {
                                        json::object o = PortJson(r);
                                        o["source"] = PlaceSource(r);
                                        o["kind"] = r["kind"].AsString();
                                        o["isrs"] = OrNull(r["isrs"]);
                                        o["latitude"] = r["latitude"].ToJson();
                                        o["longitude"] = r["longitude"].ToJson();
                                        return o;
                                      })}});
}

Response EurisPorts(Request& req, Context& ctx) {
  return Response::Json(json::object{{"ports", TextSearch(req, ctx, "search", "limit", 10, 1, SearchPorts, PortJson)}});
}

db::Result SearchLocks(Context& ctx, const std::string& search, int limit) {
  if (search.empty())
    return ctx.db().Query(
        "SELECT id, name, waterway_name, isrs, latitude, longitude, pk_km FROM ref_locks ORDER BY name_search LIMIT ?",
        {limit});
  const auto [contains, prefix] = LikePatterns(search);
  return ctx.db().Query(
      "SELECT id, name, waterway_name, isrs, latitude, longitude, pk_km FROM ref_locks"
      " WHERE name_search LIKE ? ESCAPE '\\'"
      " ORDER BY CASE WHEN name_search LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, name_search LIMIT ?",
      {contains, prefix, limit});
}

Response EurisLocks(Request& req, Context& ctx) {
  return Response::Json(json::object{{"locks", TextSearch(req, ctx, "search", "limit", 15, 1, SearchLocks, [](const db::Row& r) {
                                        return json::object{{"locode", OrNull(r["isrs"])},
                                                            {"objectName", r["name"].AsString()},
                                                            {"waterwayName", OrNull(r["waterway_name"])},
                                                            {"id", r["id"].AsString()}};
                                      })}});
}

Response Locks(Request& req, Context& ctx) {
  return Response::List(TextSearch(req, ctx, "search", "pageSize", 20, 0, SearchLocks, [](const db::Row& r) {
    return json::object{{"id", r["id"].AsString()},
                        {"name", r["name"].AsString()},
                        {"waterway", OrNull(r["waterway_name"])},
                        {"isrs", OrNull(r["isrs"])},
                        {"latitude", r["latitude"].ToJson()},
                        {"longitude", r["longitude"].ToJson()},
                        {"pk_km", OrNull(r["pk_km"])}};
  }));
}

db::Result SearchHsCodes(Context& ctx, const std::string& search, int limit) {
  const auto [contains, prefix] = LikePatterns(search);
  return ctx.db().Query(
      "SELECT code, nst_code, name_fr FROM ref_hs_codes WHERE search_text LIKE ? ESCAPE '\\'"
      " ORDER BY CASE WHEN code LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, seq LIMIT ?",
      {contains, prefix, limit});
}

Response HsCodes(Request& req, Context& ctx) {
  return Response::Json(json::object{{"results", TextSearch(req, ctx, "q", "limit", 20, 1, SearchHsCodes, [](const db::Row& r) {
                                        return json::object{{"code", r["code"].AsString()},
                                                            {"nst_code", OrNull(r["nst_code"])},
                                                            {"name_fr", r["name_fr"].AsString()}};
                                      })}});
}

db::Result SearchAdn(Context& ctx, const std::string& search, int limit) {
  const auto [contains, prefix] = LikePatterns(search);
  return ctx.db().Query(
      "SELECT code, un_number, proper_shipping_name_fr, hazard_class, packing_group, hazard_cones, notes"
      " FROM ref_adn_entries WHERE search_text LIKE ? ESCAPE '\\'"
      " ORDER BY CASE WHEN un_number LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, seq LIMIT ?",
      {contains, prefix, limit});
}

Response Adn(Request& req, Context& ctx) {
  return Response::Json(json::object{{"results", TextSearch(req, ctx, "q", "limit", 15, 1, SearchAdn, [](const db::Row& r) {
                                        return json::object{{"code", r["code"].AsString()},
                                                            {"un_number", r["un_number"].AsString()},
                                                            {"proper_shipping_name_fr", r["proper_shipping_name_fr"].AsString()},
                                                            {"hazard_class", OrNull(r["hazard_class"])},
                                                            {"packing_group", OrNull(r["packing_group"])},
                                                            {"hazard_cones", r["hazard_cones"].AsInt()},
                                                            {"notes", OrNull(r["notes"])}};
                                      })}});
}

Response ShipTypes(Request&, Context& ctx) {
  json::array results;
  for (const db::Row& r :
       ctx.db().Query("SELECT code, name_fr, name_en, name_nl, name_de FROM ref_inland_ship_types ORDER BY seq").rows) {
    const std::string code = r["code"].AsString();
    const auto number = ParseNumber(code);
    results.push_back(json::object{{"code", number ? json::value(static_cast<std::int64_t>(*number)) : json::value(code)},
                                   {"name_fr", r["name_fr"].AsString()},
                                   {"name_en", OrNull(r["name_en"])},
                                   {"name_nl", OrNull(r["name_nl"])},
                                   {"name_de", OrNull(r["name_de"])}});
  }
  return Response::Json(json::object{{"results", std::move(results)}});
}

Response IsrsSearch(Request& req, Context& ctx) {
  std::string country = Query(req).Str("country");
  std::transform(country.begin(), country.end(), country.begin(), [](unsigned char c) { return std::toupper(c); });
  auto search = [&country](Context& c, const std::string& text, int limit) {
    const std::string filter = " WHERE isrs IS NOT NULL AND name_search LIKE ? ESCAPE '\\'" +
                               std::string(country.empty() ? "" : " AND country = ?");
    const std::string contains = LikePatterns(text).first;
    db::Params params;
    for (int side = 0; side < 2; ++side) {
      params.emplace_back(contains);
      if (!country.empty()) params.emplace_back(country);
    }
    params.emplace_back(limit);
    return c.db().Query("SELECT isrs, name, commune, waterway_name FROM ref_ports" + filter +
                            " UNION ALL SELECT isrs, name, commune, waterway_name FROM ref_locks" + filter +
                            " ORDER BY 2 LIMIT ?",
                        params);
  };
  return Response::Json(json::object{{"results", TextSearch(req, ctx, "q", "limit", 20, 1, search, [](const db::Row& r) {
                                        return json::object{{"isrs", r["isrs"].AsString()},
                                                            {"name", r["name"].AsString()},
                                                            {"commune", OrNull(r["commune"])},
                                                            {"fairway_name", OrNull(r["waterway_name"])}};
                                      })}});
}

db::Result SearchBerths(Context& ctx, const std::string& search, int limit) {
  const auto [contains, prefix] = LikePatterns(search);
  return ctx.db().Query(
      "SELECT isrs, name FROM ref_ports WHERE isrs IS NOT NULL AND name_search LIKE ? ESCAPE '\\'"
      " ORDER BY CASE WHEN kind = 'berth' THEN 0 ELSE 1 END, name_search LIMIT ?",
      {contains, limit});
}

Response Berths(Request& req, Context& ctx) {
  return Response::List(TextSearch(req, ctx, "q", "limit", 8, 2, SearchBerths, [](const db::Row& r) {
    return json::object{{"isrs", r["isrs"].AsString()}, {"name", r["name"].AsString()}};
  }));
}

Response LocodeLookup(Request& req, Context& ctx) {
  std::string code = req.Param("code");
  // Two letters of the country, three of the place (letters, or digits 2 to 9).
  const bool shaped = code.size() == 5 && std::all_of(code.begin(), code.begin() + 2, [](unsigned char c) {
                        return std::isalpha(c);
                      }) && std::all_of(code.begin() + 2, code.end(), [](unsigned char c) {
                        return std::isalpha(c) || (c >= '2' && c <= '9');
                      });
  if (!shaped) throw ApiError(422, "VALIDATION_ERROR", "Code UN/LOCODE invalide", json::object{{"code", json::array{"Cinq caractères attendus"}}});
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
  auto rows = ctx.db().Query("SELECT code, name, country FROM ref_locodes WHERE code = ?", {code}).rows;
  if (rows.empty()) throw ApiError::NotFound();
  return Response::Json(json::object{
      {"code", rows[0]["code"].AsString()}, {"name", rows[0]["name"].AsString()}, {"country", rows[0]["country"].AsString()}});
}

// --- look-ups in the network -------------------------------------------------------------

std::string WaterwayName(const Network& net, const std::string& id) {
  const int w = net.WaterwayIndex(id);
  return w < 0 ? id : net.dataset().waterways[w].name;
}

Response NearestPk(Request& req, Context& ctx, NetworkHolder& network) {
  Query q(req);
  const LonLat p = q.Position();
  q.Check();
  const auto net = network.Fresh(ctx.db());
  const auto snap = net->Snap(p, 10000);
  if (!snap) return Response::Json(json::object{{"km", nullptr}, {"waterway", nullptr}, {"distance_m", nullptr}});
  const Waterway& w = net->dataset().waterways[snap->waterway];
  return Response::Json(json::object{{"km", Round(snap->km, 1)},
                                     {"waterway", w.name},
                                     {"waterway_id", w.id},
                                     {"distance_m", std::lround(snap->distance_m)}});
}

Response NearestPlace(Request& req, Context& ctx, NetworkHolder& network) {
  Query q(req);
  const LonLat p = q.Position();
  q.Check();
  const auto net = network.Fresh(ctx.db());
  const auto hits = net->NearestPlaces(p, 1, 20000);
  if (hits.empty()) return Response::Json(json::object{{"place", nullptr}});
  const PlaceHit& h = hits[0];
  const bool lock = h.kind == "lock";
  const std::string& name = lock ? net->dataset().locks[h.index].name : net->dataset().ports[h.index].name;
  const std::string& waterway = lock ? net->dataset().locks[h.index].waterway_id : net->dataset().ports[h.index].waterway_id;
  return Response::Json(json::object{{"place", name},
                                     {"place_kind", h.kind},
                                     {"waterway", WaterwayName(*net, waterway)},
                                     {"distance_m", std::lround(h.distance_m)}});
}

Response LocksNearby(Request& req, Context& ctx, NetworkHolder& network) {
  Query q(req);
  const LonLat p = q.Position();
  const double radius_km = q.Number("radius_km", 0.001, 50, false).value_or(15);
  const int limit = q.Limit("limit", 15, 50);
  q.Check();
  const auto net = network.Fresh(ctx.db());
  json::array data;
  for (const IndexHit& h : net->LocksNear(p, radius_km * 1000, limit)) {
    const Lock& l = net->dataset().locks[h.item];
    data.push_back(json::object{{"id", l.id},
                                {"name", l.name},
                                {"waterway", WaterwayName(*net, l.waterway_id)},
                                {"isrs", l.isrs.empty() ? json::value(nullptr) : json::value(l.isrs)},
                                {"distance_m", std::lround(h.distance_m)}});
  }
  return Response::List(std::move(data));
}

Response LockDetails(Request& req, Context& ctx, NetworkHolder& network) {
  const auto net = network.Fresh(ctx.db());
  const Lock* lock = net->FindLock(req.Param("id"));
  if (!lock) throw ApiError::NotFound();
  return Response::Json(LockToJson(*net, *lock));
}

LonLat Centre(Query& q, const BBox& box) {
  const auto lng = q.Number("clng", -180, 180, false), lat = q.Number("clat", -90, 90, false);
  return {lng.value_or((box.west + box.east) / 2), lat.value_or((box.south + box.north) / 2)};
}

Response Bridges(Request& req, Context& ctx, NetworkHolder& network) {
  Query q(req);
  const BBox box = q.Box();
  const LonLat centre = Centre(q, box);
  const int limit = q.Limit("limit", 300, 1000);
  q.Check();
  const auto net = network.Fresh(ctx.db());
  json::array bridges;
  for (int i : net->BridgesInBox(box, centre, limit)) {
    const Bridge& b = net->dataset().bridges[i];
    bridges.push_back(json::object{
        {"lng", b.position.lon},
        {"lat", b.position.lat},
        {"name", b.name},
        {"clearance_cm", b.clearance_cm ? json::value(*b.clearance_cm) : json::value(nullptr)},
        {"movable", b.movable},
        {"waterway", WaterwayName(*net, b.waterway_id)}});
  }
  return Response::Json(json::object{{"bridges", std::move(bridges)}});
}

Response DistanceMarks(Request& req, Context& ctx, NetworkHolder& network) {
  Query q(req);
  const BBox box = q.Box();
  const LonLat centre = Centre(q, box);
  const int limit = q.Limit("limit", 500, 2000);
  q.Check();
  const auto net = network.Fresh(ctx.db());
  json::array marks;
  for (const KmMark& m : net->KmMarksInBox(box, centre, limit))
    marks.push_back(json::object{{"lng", Round(m.position.lon, 6)},
                                 {"lat", Round(m.position.lat, 6)},
                                 {"km", m.km},
                                 {"waterway", net->dataset().waterways[m.waterway].name}});
  return Response::Json(json::object{{"marks", std::move(marks)}});
}

Waypoint WaypointFrom(Query& q, const std::string& prefix) {
  Waypoint w;
  w.place = q.Str(prefix.c_str());
  const auto lat = q.Number((prefix + "_lat").c_str(), -90, 90, false);
  const auto lng = q.Number((prefix + "_lng").c_str(), -180, 180, false);
  if (lat && lng) w.position = LonLat{*lng, *lat};
  return w;
}

Response PlanRoute(Request& req, Context& ctx, NetworkHolder& network) {
  Query q(req);
  RouteRequest route;
  route.waypoints.push_back(WaypointFrom(q, "from"));
  for (const auto& [name, value] : req.query)
    if (name == "via") route.waypoints.push_back({std::nullopt, value, ""});
  route.waypoints.push_back(WaypointFrom(q, "to"));
  route.boat.length_m = q.Number("length_m", 1, 500, false);
  route.boat.beam_m = q.Number("beam_m", 1, 100, false);
  route.boat.draught_m = q.Number("draught_m", 0.1, 30, false);
  route.boat.air_draught_m = q.Number("air_draught_m", 0.1, 100, false);
  FieldErrors missing;
  if (route.waypoints.front().place.empty() && !route.waypoints.front().position) missing.Add("from", "Valeur obligatoire");
  if (route.waypoints.back().place.empty() && !route.waypoints.back().position) missing.Add("to", "Valeur obligatoire");
  q.Check();
  missing.ThrowIfAny();
  return Response::Json(RouteToJson(network.FreshPlanner(ctx.db())->Plan(route)));
}

json::array Coordinates(const std::vector<LonLat>& line) {
  json::array out;
  for (LonLat p : line) out.push_back(json::array{Round(p.lon, 6), Round(p.lat, 6)});
  return out;
}

json::value BridgeJson(const RouteBridge& b) {
  return json::object{{"id", b.bridge_id},
                      {"name", b.name},
                      {"waterway_id", b.waterway_id},
                      {"clearance_cm", b.clearance_cm ? json::value(*b.clearance_cm) : json::value(nullptr)},
                      {"movable", b.movable},
                      {"segment_index", b.segment_index},
                      {"distance_km", Round(b.distance_from_start_km, 3)},
                      {"latitude", b.position.lat},
                      {"longitude", b.position.lon}};
}

}  // namespace

json::object LockToJson(const Network& net, const Lock& l) {
  auto opt = [](const std::optional<double>& v) { return v ? json::value(*v) : json::value(nullptr); };
  auto text = [](const std::string& s) { return s.empty() ? json::value(nullptr) : json::value(s); };
  json::array chambers;
  for (const Chamber& c : l.chambers) chambers.push_back(json::object{{"length_m", c.length_m}, {"width_m", c.width_m}});
  json::object out{{"id", l.id},
                   {"name", l.name},
                   {"euris_isrs", text(l.isrs)},
                   {"waterway", WaterwayName(net, l.waterway_id)},
                   {"waterway_id", text(l.waterway_id)},
                   {"latitude", l.position.lat},
                   {"longitude", l.position.lon},
                   {"pk_km", opt(l.pk_km)},
                   {"country_code", text(l.country)},
                   {"commune", text(l.commune)},
                   {"lock_type", l.lock_type},
                   {"chambers", std::move(chambers)},
                   {"length_max_m", opt(l.length_max_m)},
                   {"width_max_m", opt(l.width_max_m)},
                   {"draft_max_m", opt(l.draught_max_m)},
                   {"fall_max_m", opt(l.fall_m)},
                   {"manager", text(l.manager)},
                   {"vhf_channel", text(l.vhf_channel)},
                   {"contact_phone", text(l.phone)},
                   {"hours_pattern", text(l.hours_pattern)},
                   {"source", text(l.source)}};
  // The gauging station nearest to the lock, for its water level.
  const auto stations = net.NearestStations(l.position, 1, 30000);
  if (stations.empty()) {
    out["nearest_station"] = nullptr;
  } else {
    const GaugingStation& s = net.dataset().stations[stations[0].item];
    out["nearest_station"] = json::object{{"code", s.code}, {"name", s.name}, {"provider", s.provider},
                                          {"measures", s.measures}, {"distance_m", std::lround(stations[0].distance_m)}};
  }
  return out;
}

json::object RouteToJson(const RouteResult& r) {
  json::array obstacles, legs, locks, bridges, paths, waterways;
  for (const auto& o : r.obstacles)
    obstacles.push_back(json::object{{"kind", o.kind}, {"id", o.id}, {"name", o.name}, {"dimension", o.dimension},
                                     {"limit_m", o.limit_m}, {"boat_m", o.boat_m}, {"message", o.message}});
  for (const auto& l : r.legs)
    legs.push_back(json::object{{"from", l.from}, {"to", l.to}, {"distance_km", Round(l.distance_km, 3)},
                                {"duration_minutes", Round(l.duration_minutes, 1)}, {"lock_count", l.lock_count}});
  for (const auto& l : r.locks)
    locks.push_back(json::object{{"sequence_order", l.sequence},
                                 {"lock_id", l.lock_id},
                                 {"isrs", l.isrs},
                                 {"name", l.name},
                                 {"waterway", l.waterway_name},
                                 {"waterway_id", l.waterway_id},
                                 {"segment_index", l.segment_index},
                                 {"distance_km", Round(l.distance_from_start_km, 3)},
                                 {"eta_minutes", Round(l.eta_minutes, 1)},
                                 {"passage_minutes", l.passage_minutes},
                                 {"latitude", l.position.lat},
                                 {"longitude", l.position.lon}});
  for (const auto& b : r.bridges) bridges.push_back(BridgeJson(b));
  for (const auto& p : r.paths) paths.push_back(Coordinates(p));
  for (const auto& w : r.waterway_ids) waterways.push_back(json::value(w));
  json::object route{{"paths", std::move(paths)}};
  route["bbox"] = r.bbox ? json::value(json::array{r.bbox->west, r.bbox->south, r.bbox->east, r.bbox->north})
                         : json::value(nullptr);
  return json::object{{"ok", r.ok},
                      {"engine", r.engine},
                      {"error_code", r.error_code.empty() ? json::value(nullptr) : json::value(r.error_code)},
                      {"error_message", r.error_message.empty() ? json::value(nullptr) : json::value(r.error_message)},
                      {"obstacles", std::move(obstacles)},
                      {"distance_km", Round(r.distance_km, 3)},
                      {"duration_minutes", Round(r.duration_minutes, 1)},
                      {"legs", std::move(legs)},
                      {"locks", std::move(locks)},
                      {"bridges", std::move(bridges)},
                      {"lowest_bridge", r.lowest_bridge ? BridgeJson(*r.lowest_bridge) : json::value(nullptr)},
                      {"route", std::move(route)},
                      {"waterways", std::move(waterways)}};
}

void RegisterReferenceRoutes(http::Router& router, NetworkHolder& network) {
  const std::pair<const char*, http::Handler> routes[] = {
      {"/api/places", Places},
      {"/api/euris/ports", EurisPorts},
      {"/api/euris/locks", EurisLocks},
      {"/api/locks", Locks},
      {"/api/srs/hscode/search", HsCodes},
      {"/api/srs/shiptype/inland", ShipTypes},
      {"/api/nomenclatures/adn/search", Adn},
      {"/api/isrs/search", IsrsSearch},
      {"/api/locode/{code}", LocodeLookup},
      {"/api/berths", Berths},
  };
  for (const auto& [path, handler] : routes)
    router.Add({.method = "GET", .path = path, .auth = http::Auth::kMember, .permission = "", .handler = handler});
  // The look-ups in the network in force.
  using NetworkHandler = Response (*)(Request&, Context&, NetworkHolder&);
  const std::pair<const char*, NetworkHandler> network_routes[] = {
      {"/api/locks/nearby", LocksNearby},
      {"/api/locks/{id}", LockDetails},
      {"/api/ienc/nearest-pk", NearestPk},
      {"/api/ienc/bridges", Bridges},
      {"/api/ienc/distance-marks", DistanceMarks},
      {"/api/vigie/nearest-place", NearestPlace},
      {"/api/reference/route", PlanRoute},
  };
  for (const auto& [path, handler] : network_routes)
    router.Add({.method = "GET",
                .path = path,
                .auth = http::Auth::kMember,
                .permission = "",
                .handler = [handler, &network](Request& req, Context& ctx) { return handler(req, ctx, network); }});
}

}  // namespace halovarde::reference
