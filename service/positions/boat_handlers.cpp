// A boat's declared voyage and its position stream.
#include <boost/json.hpp>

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

// Both handlers call this first. A malformed id and a boat not found under the caller's
// organisation give the same error, so the answer does not tell them apart. Malformed ids are
// turned away before any query.
std::string CallersBoat(Request& req, Context& ctx) {
  std::string id = req.Param("id");
  if (!IsUuid(id) || !fleet::BoatExists(ctx.db(), ctx.OrgId(), id)) throw ApiError::NotFound();
  return id;
}

Response DeclaredVoyageAnswer(Request& req, Context& ctx, const PositionDeps&) {
  auto id = CallersBoat(req, ctx);
  // A boat with nothing declared is no error: the answer keeps its shape, with null in its four
  // fields.
  auto row = store::DeclaredVoyageRow(ctx.db(), ctx.OrgId(), id);
  if (!row)
    return Response::Json({{"destination_text", nullptr},
                           {"draught_meters", nullptr},
                           {"eta_declared", nullptr},
                           {"updated_at", nullptr}});
  return Response::Json(row->ToJson());
}

// "position" for the boat's accepted fixes, "lock_proximity" for its lock approaches.
std::optional<std::string> BoatFrame(const std::string& boat_id, const live::LiveEvent& e) {
  const auto* type = e.payload.if_contains("type");
  const auto* boat = e.payload.if_contains("boat_id");
  // Checks is_string() before as_string(), which throws on any other kind of value. Events lacking
  // a field or about another boat send nothing.
  if (!type || !boat || !boat->is_string() || boat->as_string() != boat_id) return std::nullopt;
  if (*type == "boat_position") return http::SseFrame("position", json::serialize(e.payload));
  if (*type == "lock_proximity") return http::SseFrame("lock_proximity", json::serialize(e.payload));
  return std::nullopt;
}

// The boat is looked up once, when the stream opens; after that each event is matched by its
// boat_id alone.
Response PositionStream(Request& req, Context& ctx, const PositionDeps&) {
  auto id = CallersBoat(req, ctx);
  // The callback leaves with the response and outlives this function, so it captures its own copy
  // of the id.
  return Response::Stream({.organization_id = ctx.OrgId(),
                           .user_id = ctx.user().user_id,
                           .frame = [id](const live::LiveEvent& e) { return BoatFrame(id, e); }});
}

}  // namespace

void RegisterBoatHandlers(http::Router& router, const PositionDeps& deps) {
  router.Add({"GET", "/api/boats/{id}/ais-declared-voyage", http::Auth::kMember, "boat:view",
              Bind(deps, DeclaredVoyageAnswer)});
  AddStreamRoute(router, "/api/boats/{id}/position-stream", "boat:view", Bind(deps, PositionStream));
}

}  // namespace halovarde::positions
