/*
 * Helpers for the voyage handlers: bind the shared dependencies into a route, load the voyage a
 * request names, and raise each refusal as an exception. A handler can therefore call them in
 * sequence without testing results.
 */
#include "voyages/handler_support.h"

#include <boost/json.hpp>

#include "core/http/api_error.h"

namespace halovarde::voyages {
namespace json = boost::json;

http::Handler WithDeps(const HandlerDeps& deps, DepsHandler fn) {
  // Copies `deps` into the route, so the caller's struct may go away; `network` and `journal` are
  // plain pointers, and what they point to must outlive the router.
  return [deps, fn](http::Request& req, Context& ctx) { return fn(req, ctx, deps); };
}

store::VoyageRecord LoadVoyage(Context& ctx, const std::string& id) {
  auto voyage = store::FindVoyage(ctx.db(), ctx.OrgId(), id);
  if (!voyage) throw http::ApiError::NotFound();
  return std::move(*voyage);
}

void RequireOpen(const store::VoyageRecord& voyage) {
  // Only these two statuses close a voyage; any other value passes, so a new closed status has to
  // be added here.
  auto status = voyage.row["status"].AsString();
  if (status != "completed" && status != "cancelled") return;
  throw http::ApiError(409, "VOYAGE_CLOSED",
                       std::string("Ce voyage est ") + (status == "completed" ? "terminé" : "annulé") +
                           " : ses escales et son itinéraire sont figés.",
                       json::object{{"status", status}});
}

void PublishVoyageChanged(Context& ctx, const std::string& id, const std::string& what) {
  ctx.Publish({ctx.OrgId(), std::nullopt, {{"type", "voyage_changed"}, {"voyage_id", id}, {"change", what}}, "voyage:view"});
}

void ThrowRefusal(const Refusal& refusal) { throw http::ApiError(409, refusal.code, refusal.message, refusal.details); }

void ThrowFieldError(const std::string& field, std::string message) {
  throw http::FieldErrors::One(field, std::move(message));
}

std::string TextMember(const json::object& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->value().is_string() ? std::string(it->value().as_string()) : "";
}

}  // namespace halovarde::voyages
