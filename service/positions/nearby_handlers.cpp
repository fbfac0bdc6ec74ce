// The traffic around the organisation's boats, as a snapshot and as an event stream.
#include <boost/json.hpp>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "core/live/hub.h"
#include "fleet/fleet.h"
#include "positions/routes.h"
#include "positions/store.h"

namespace halovarde::positions {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// The query, checked before anything is read: the box, and the source boat among the caller's.
TrafficSet::Query NearbyQuery(Request& req, Context& ctx) {
  auto bbox = req.QueryParam("bbox");
  // A box is compulsory here, so the queries built below always carry one, even though the Query
  // type lets it be absent.
  if (!bbox) {
    json::object o;
    o["bbox"] = json::array{"Zone requise (ouest, sud, est, nord)."};
    throw ApiError::Validation(std::move(o));
  }
  TrafficSet::Query q;
  q.box = ParseBox(*bbox);
  // An empty source is treated as none, which leaves the query open to what all the organisation's
  // boats receive.
  if (auto source = req.QueryParam("source_boat_id"); source && !source->empty()) {
    if (!IsUuid(*source)) throw ApiError::NotFound();
    auto boat = fleet::FindBoatIdentity(ctx.db(), ctx.OrgId(), *source);
    // Another organisation's boat is answered like an unknown one.
    if (!boat) throw ApiError::NotFound();
    q.receiver_boat_id = boat->id;
    // The registered MMSI and the one kept in the store can differ, so both are excluded;
    // otherwise the boat could show up in its own traffic.
    if (boat->mmsi) q.exclude_mmsi.insert(*boat->mmsi);
    if (auto own = store::OwnMmsi(ctx.db(), ctx.OrgId(), boat->id)) q.exclude_mmsi.insert(*own);
  }
  return q;
}

json::array BoatsJson(const std::vector<NearbyBoat>& boats) {
  json::array out;
  for (const auto& b : boats) out.push_back(NearbyBoatJson(b));
  return out;
}

Response Snapshot(Request& req, Context& ctx, const PositionDeps& deps) {
  auto q = NearbyQuery(req, ctx);
  return Response::Json({{"boats", BoatsJson(deps.tracker->traffic().Snapshot(ctx.OrgId(), q, Now()))}});
}

// The boats of an "ais_nearby" event the stream's query keeps.
std::optional<std::string> UpdateFrame(const TrafficSet::Query& q, const live::LiveEvent& e) {
  // An empty result means no frame for this event; other kinds of event are dropped here.
  const auto* type = e.payload.if_contains("type");
  if (!type || *type != "ais_nearby") return std::nullopt;
  // With a source boat chosen, only what that boat received passes. Without one, events pass
  // whichever boat received them.
  if (q.receiver_boat_id) {
    const auto* receiver = e.payload.if_contains("receiver_boat_id");
    if (!receiver || !receiver->is_string() || receiver->as_string() != *q.receiver_boat_id) return std::nullopt;
  }
  const auto* boats = e.payload.if_contains("boats");
  if (!boats || !boats->is_array()) return std::nullopt;
  json::array kept;
  for (const auto& b : boats->as_array()) {
    const auto& o = b.as_object();
    const auto* mmsi = o.if_contains("mmsi");
    const auto* lat = o.if_contains("lat");
    const auto* lng = o.if_contains("lng");
    // An entry without an MMSI or a position cannot be filtered or placed, so it is left out.
    if (!mmsi || !lat || !lng || q.exclude_mmsi.count(std::string(mmsi->as_string()))) continue;
    // Contains takes latitude first, the reverse of the order in the bbox text.
    if (q.box && !q.box->Contains(lat->to_number<double>(), lng->to_number<double>())) continue;
    kept.push_back(b);
  }
  // When the filters leave no boat, nothing is sent rather than an empty update.
  if (kept.empty()) return std::nullopt;
  return http::SseFrame("update", json::serialize(json::object{{"boats", std::move(kept)}}));
}

Response Stream(Request& req, Context& ctx, const PositionDeps& deps) {
  // The query is checked before the stream is opened, so a bad box or boat gets an ordinary error
  // response.
  auto q = NearbyQuery(req, ctx);
  auto snapshot =
      json::serialize(json::object{{"boats", BoatsJson(deps.tracker->traffic().Snapshot(ctx.OrgId(), q, Now()))}});
  // The snapshot goes out as the first frame, and later updates carry only the boats of their
  // event, so a client must merge them into what it holds. The lambda copies `q` because it is
  // still called after this function has returned.
  return Response::Stream({.organization_id = ctx.OrgId(),
                           .user_id = ctx.user().user_id,
                           .frame = [q](const live::LiveEvent& e) { return UpdateFrame(q, e); },
                           .initial_frames = {http::SseFrame("snapshot", snapshot)}});
}

}  // namespace

void RegisterNearbyHandlers(http::Router& router, const PositionDeps& deps) {
  router.Add({"GET", "/api/ais/nearby/snapshot", http::Auth::kMember, "voyage:view", Bind(deps, Snapshot)});
  // Registered through AddStreamRoute so that the token is accepted in the query, unlike the
  // snapshot route above.
  AddStreamRoute(router, "/api/ais/nearby/stream", "voyage:view", Bind(deps, Stream));
}

}  // namespace halovarde::positions
