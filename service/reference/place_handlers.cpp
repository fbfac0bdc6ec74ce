// Ports, berths and places: the text searches of the reference tables, the UN/LOCODE look-up
// and the place nearest to a position.
#include <boost/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/http/api_error.h"
#include "reference/handlers.h"
#include "reference/query_params.h"
#include "reference/query_text.h"
#include "reference/reference_service.h"
#include "reference/store.h"
#include "reference/to_json.h"

namespace halovarde::reference::handlers {
namespace json = boost::json;
using http::Request;
using http::Response;

namespace {

// What the place code is: an official berth's label, else the kind of code given.
std::string PlaceSource(const store::PortRow& p) {
  // The order decides the answer: a port with no label but with both codes gives "UN/LOCODE", and
  // "ISRS" appears only when the locode is absent.
  if (p.source_label) return *p.source_label;
  if (p.locode) return "UN/LOCODE";
  return p.isrs ? "ISRS" : "Référentiel";
}

// The fields common to Places and EurisPorts. "locode" falls back to the ISRS code when the port
// has no locode, and is null only when both are missing.
json::object PortJson(const store::PortRow& p) {
  return {{"name", p.name},
          {"waterway", Nullable(p.waterway_name)},
          {"country", Nullable(p.country)},
          {"locode", Nullable(p.locode ? p.locode : p.isrs)}};
}

// Shared by both port handlers, so they match the same rows for the same request. Blank text
// returns no ports instead of reaching the store with an empty pattern.
std::vector<store::PortRow> FindPorts(Request& req, Context& ctx) {
  const TextSearch search = ReadTextSearch(req, "search", "limit", 10);
  if (search.text.empty()) return {};
  return store::SearchPorts(ctx.db(), search.text, search.limit);
}

}  // namespace

Response Places(Request& req, Context& ctx) {
  json::array ports;
  for (const store::PortRow& p : FindPorts(req, ctx)) {
    // Starts from the common fields and extends them. "isrs" is sent separately because "locode"
    // may already hold that code as its fallback.
    json::object o = PortJson(p);
    o["source"] = PlaceSource(p);
    o["kind"] = p.kind;
    o["isrs"] = Nullable(p.isrs);
    o["latitude"] = p.latitude;
    o["longitude"] = p.longitude;
    ports.push_back(std::move(o));
  }
  return Response::Json(json::object{{"ports", std::move(ports)}});
}

Response EurisPorts(Request& req, Context& ctx) {
  json::array ports;
  for (const store::PortRow& p : FindPorts(req, ctx)) ports.push_back(PortJson(p));
  return Response::Json(json::object{{"ports", std::move(ports)}});
}

Response Berths(Request& req, Context& ctx) {
  const TextSearch search = ReadTextSearch(req, "q", "limit", 8);
  json::array data;
  // The minimum is counted in bytes after trimming; shorter text gives an empty list, not an
  // error.
  if (search.text.size() >= 2)
    for (const store::BerthRow& b : store::SearchBerths(ctx.db(), search.text, search.limit))
      data.push_back(json::object{{"isrs", b.isrs}, {"name", b.name}});
  return Response::List(std::move(data));
}

Response IsrsSearch(Request& req, Context& ctx) {
  // Country is trimmed and upper-cased, so " fr " reaches the store as "FR"; when absent it is
  // passed on as an empty string. Taking unsigned char keeps toupper defined for bytes above 127.
  std::string country = QueryParams(req).Text("country");
  std::transform(country.begin(), country.end(), country.begin(), [](unsigned char c) { return std::toupper(c); });
  const TextSearch search = ReadTextSearch(req, "q", "limit", 20);
  json::array results;
  if (!search.text.empty())
    for (const store::IsrsRow& r : store::SearchIsrs(ctx.db(), search.text, country, search.limit))
      results.push_back(json::object{{"isrs", r.isrs},
                                     {"name", r.name},
                                     {"commune", Nullable(r.commune)},
                                     {"fairway_name", Nullable(r.waterway_name)}});
  return Response::Json(json::object{{"results", std::move(results)}});
}

Response LocodeLookup(Request& req, Context& ctx) {
  // Two failures are kept apart: text that cannot be normalised to a code is a validation error on
  // "code", while a well-formed code without a row is not found.
  const auto code = NormaliseLocode(req.Param("code"));
  if (!code)
    throw http::ApiError::Validation(json::object{{"code", json::array{"Cinq caractères attendus"}}},
                                     "Code UN/LOCODE invalide");
  const auto locode = store::FindLocode(ctx.db(), *code);
  if (!locode) throw http::ApiError::NotFound();
  return Response::Json(json::object{{"code", locode->code}, {"name", locode->name}, {"country", locode->country}});
}

Response NearestPlace(Request& req, Context& ctx, NetworkHolder& network) {
  QueryParams q(req);
  const LonLat p = q.Position();
  // Must run before the position is used, since Position fills a missing or invalid coordinate
  // with 0 and the search would otherwise run from there.
  q.Check();
  const auto net = network.Fresh(ctx.db());
  // Asks for one hit within 20 km. Nothing in range is a normal answer with a null "place" and no
  // other keys.
  const auto hits = net->NearestPlaces(p, 1, 20000);
  if (hits.empty()) return Response::Json(json::object{{"place", nullptr}});
  const PlaceHit& h = hits[0];
  // The kind selects the table that index refers to: locks for "lock", ports for both "port" and
  // "berth". Using the wrong one would name an unrelated place or read out of bounds. The two
  // references point into the dataset, so net has to stay alive until the answer is built.
  const bool lock = h.kind == "lock";
  const std::string& name = lock ? net->dataset().locks[h.index].name : net->dataset().ports[h.index].name;
  const std::string& waterway = lock ? net->dataset().locks[h.index].waterway_id : net->dataset().ports[h.index].waterway_id;
  // The waterway id is turned into a name, or sent as it is when the network has no such waterway.
  // Distance is rounded to whole metres, so 149.6 becomes 150.
  return Response::Json(json::object{{"place", name},
                                     {"place_kind", h.kind},
                                     {"waterway", net->WaterwayName(waterway)},
                                     {"distance_m", std::lround(h.distance_m)}});
}

}  // namespace halovarde::reference::handlers
