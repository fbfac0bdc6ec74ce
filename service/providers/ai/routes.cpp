/*
 * Exposes the organisation's AI spending as two read-only JSON routes. Both take the organisation
 * from the request context, not from a parameter, and leave the figures to AiService.
 */
#include "providers/ai/routes.h"

#include <boost/json.hpp>

#include "core/context.h"
#include "core/http/api_error.h"
#include "providers/ai/ai_service.h"

namespace halovarde::providers {
using http::Request;
using http::Response;
namespace {

// Out-of-range numbers are clamped and only malformed text is an error: for `days`, 1000 becomes
// 366 and 0 becomes 1, while "30x" is a bad request.
int IntParam(const Request& req, const char* name, int fallback, int min, int max) {
  auto v = req.QueryParam(name);
  if (!v || v->empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v->c_str(), &end, 10);
  if (*end) throw http::ApiError::BadRequest(std::string("Paramètre ") + name + " invalide.");
  return static_cast<int>(std::clamp<long>(n, min, max));
}

}  // namespace

// The handlers capture `ai` by reference, so it must outlive the router.
void RegisterAiUsageRoutes(http::Router& router, AiService& ai) {
  router.Add({"GET", "/api/ai/usage", http::Auth::kMember, "organization:view", [&ai](Request&, Context& ctx) {
                return Response::Json(ai.Usage(ctx.db(), ctx.OrgId()).ToJson());
              }});
  router.Add({"GET", "/api/ai/usage/history", http::Auth::kMember, "organization:view", [&ai](Request& req, Context& ctx) {
                int days = IntParam(req, "days", 30, 1, 366);
                int limit = IntParam(req, "limit", 200, 1, 500);
                return Response::Json(ai.History(ctx.db(), ctx.OrgId(), days, limit));
              }});
}

}  // namespace halovarde::providers
