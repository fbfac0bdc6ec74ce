// The waterways on the chart: the kilometre point nearest to a position, and the bridges and
// kilometre marks inside a map box, nearest to its centre (or the given clng/clat) first.
#include <boost/json.hpp>

#include <cmath>

#include "reference/handlers.h"
#include "reference/query_params.h"
#include "reference/reference_service.h"
#include "reference/to_json.h"

namespace halovarde::reference::handlers {
namespace json = boost::json;
using http::Request;
using http::Response;

namespace {

// The chart overlays answer at most this many bridges or marks (nearest the centre first); a
// larger `limit` is refused.
constexpr int kMaxOverlayItems = 300;

// Each coordinate falls back on its own: with only clng given, the latitude is still the middle of
// the box. A box from west 2 to east 4 without clng gives 3. Both callers run this before
// q.Check().
LonLat Centre(QueryParams& q, const BBox& box) {
  const auto lng = q.Number("clng", -180, 180, false), lat = q.Number("clat", -90, 90, false);
  return {lng.value_or((box.west + box.east) / 2), lat.value_or((box.south + box.north) / 2)};
}

}  // namespace

Response NearestPk(Request& req, Context& ctx, NetworkHolder& network) {
  QueryParams q(req);
  const LonLat p = q.Position();
  q.Check();
  const auto net = network.Fresh(ctx.db());
  const auto snap = net->Snap(p, 10000);
  // A position that snaps to nothing gets these three keys as null. waterway_id appears only on a
  // hit, so a client can't count on it.
  if (!snap) return Response::Json(json::object{{"km", nullptr}, {"waterway", nullptr}, {"distance_m", nullptr}});
  // snap->waterway is a position in this net's waterways, not a waterway id. It must index the
  // same net that made the snap, never one from a second Fresh() call.
  const Waterway& w = net->dataset().waterways[snap->waterway];
  // std::lround sends a whole number and takes halves away from zero: 12.5 becomes 13.
  return Response::Json(json::object{{"km", RoundTo(snap->km, 1)},
                                     {"waterway", w.name},
                                     {"waterway_id", w.id},
                                     {"distance_m", std::lround(snap->distance_m)}});
}

Response Bridges(Request& req, Context& ctx, NetworkHolder& network) {
  QueryParams q(req);
  const BBox box = q.Box();
  const LonLat centre = Centre(q, box);
  const int limit = q.Limit("limit", kMaxOverlayItems, kMaxOverlayItems);
  q.Check();
  const auto net = network.Fresh(ctx.db());
  json::array bridges;
  // The values are positions in this net's bridges, already ordered and limited, so pushing them
  // in turn keeps the nearest first.
  for (int i : net->BridgesInBox(box, centre, limit)) {
    const Bridge& b = net->dataset().bridges[i];
    // An unknown clearance goes out as null instead of being left out, so each bridge has the same
    // keys. The optional is tested before it is dereferenced.
    bridges.push_back(json::object{
        {"lng", b.position.lon},
        {"lat", b.position.lat},
        {"name", b.name},
        {"clearance_cm", b.clearance_cm ? json::value(*b.clearance_cm) : json::value(nullptr)},
        {"movable", b.movable},
        {"waterway", net->WaterwayName(b.waterway_id)}});
  }
  return Response::Json(json::object{{"bridges", std::move(bridges)}});
}

Response DistanceMarks(Request& req, Context& ctx, NetworkHolder& network) {
  QueryParams q(req);
  const BBox box = q.Box();
  const LonLat centre = Centre(q, box);
  const int limit = q.Limit("limit", kMaxOverlayItems, kMaxOverlayItems);
  q.Check();
  const auto net = network.Fresh(ctx.db());
  json::array marks;
  // A mark holds its waterway as a position in the dataset's list, whereas a bridge holds an id
  // and needs WaterwayName.
  for (const KmMark& m : net->KmMarksInBox(box, centre, limit))
    marks.push_back(json::object{{"lng", RoundTo(m.position.lon, 6)},
                                 {"lat", RoundTo(m.position.lat, 6)},
                                 {"km", m.km},
                                 {"waterway", net->dataset().waterways[m.waterway].name}});
  return Response::Json(json::object{{"marks", std::move(marks)}});
}

}  // namespace halovarde::reference::handlers
