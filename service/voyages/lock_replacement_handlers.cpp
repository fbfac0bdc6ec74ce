// Replacing a lock of a voyage's itinerary: the alternatives near it, a swap in place, and a
// replan through the new lock.
#include <boost/json.hpp>

#include "core/http/api_error.h"
#include "voyages/handler_support.h"
#include "voyages/lock_replacement.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// The reference lock named by a code or id in `field` of the body, or 422 on that field.
const reference::Lock& BodyLock(const reference::Network& net, const json::object& body, const char* field) {
  auto code = TextMember(body, field);
  const auto* lock = code.empty() ? nullptr : net.FindLock(code);
  if (!lock) ThrowFieldError(field, "Écluse inconnue du référentiel.");
  return *lock;
}

// The voyage's planned lock with the code in `replaceIsrs`, or 404 PLANNED_LOCK_NOT_FOUND.
std::string ReplacedLockId(Context& ctx, const std::string& voyage_id, const json::object& body) {
  auto planned = store::PlannedLockByIsrs(ctx.db(), ctx.OrgId(), voyage_id, TextMember(body, "replaceIsrs"));
  if (!planned)
    throw ApiError(404, "PLANNED_LOCK_NOT_FOUND", "Cette écluse ne fait pas partie de l'itinéraire du voyage.");
  return (*planned)["id"].AsString();
}

Response ListAlternatives(Request& req, Context& ctx, const HandlerDeps& deps) {
  LoadVoyage(ctx, req.Param("id"));
  auto net = deps.network->Current();
  PlannedLockSet planned(store::PlannedLockKeysOf(ctx.db(), ctx.OrgId(), req.Param("id")));
  json::array data;
  for (const auto& a : Alternatives(*net, req.QueryParam("isrs").value_or(""), req.QueryParam("q").value_or(""), planned))
    data.push_back({{"isrs_code", a.isrs.empty() ? json::value(nullptr) : json::value(a.isrs)},
                    {"lock_id", a.lock_id},
                    {"name", a.name},
                    {"waterway", a.waterway},
                    {"distance_m", a.distance_m}});
  return Response::Json({{"data", std::move(data)}});
}

// A request to put the reference lock `withIsrs` in the place of the planned lock `replaceIsrs`
// of an open voyage: 404, VOYAGE_CLOSED, 422 on `withIsrs` or PLANNED_LOCK_NOT_FOUND, in that order.
struct LockChange {
  std::string voyage_id;
  std::shared_ptr<const reference::Network> net;
  const reference::Lock* with = nullptr;
  std::string replaced_id;
};

LockChange ReadLockChange(Request& req, Context& ctx, const HandlerDeps& deps) {
  LockChange change{req.Param("id"), deps.network->Current()};
  RequireOpen(LoadVoyage(ctx, change.voyage_id));
  auto body = req.Json();
  change.with = &BodyLock(*change.net, body, "withIsrs");
  change.replaced_id = ReplacedLockId(ctx, change.voyage_id, body);
  return change;
}

Response SwapLockHandler(Request& req, Context& ctx, const HandlerDeps& deps) {
  auto c = ReadLockChange(req, ctx, deps);
  if (auto refusal = SwapLock(ctx.db(), ctx.OrgId(), c.voyage_id, c.replaced_id, *c.net, *c.with))
    ThrowFieldError("withIsrs", *refusal);
  PublishVoyageChanged(ctx, c.voyage_id, "itinerary");
  return Response::NoContent();
}

Response Replan(Request& req, Context& ctx, const HandlerDeps& deps) {
  auto c = ReadLockChange(req, ctx, deps);
  auto out = ReplanThrough(ctx.db(), *deps.network, ctx.OrgId(), c.voyage_id, c.replaced_id, *c.net, *c.with);
  if (out.refusal) ThrowFieldError("withIsrs", *out.refusal);
  PublishVoyageChanged(ctx, c.voyage_id, "itinerary");
  return Response::Json({{"recalculated", out.recalculated}, {"swapped", !out.recalculated}});
}

}  // namespace

void RegisterLockReplacementHandlers(http::Router& router, const HandlerDeps& deps) {
  const std::string base = "/api/voyages/{id}";
  router.Add({"GET", base + "/lock-alternatives", http::Auth::kMember, "voyage:view", WithDeps(deps, ListAlternatives)});
  router.Add({"POST", base + "/swap-lock", http::Auth::kMember, "voyage:update", WithDeps(deps, SwapLockHandler)});
  router.Add({"POST", base + "/replan", http::Auth::kMember, "voyage:update", WithDeps(deps, Replan)});
}

}  // namespace halovarde::voyages
