/*
 * Decides which page origins may call the service and writes the CORS headers. The dispatcher
 * answers preflights through Preflight and passes its other answers, errors included, through
 * Decorate. Origins are compared as exact strings, port included.
 */
#include "core/http/cors.h"

#include <algorithm>

#include "core/http/api_error.h"

namespace halovarde::http {
namespace {
// A browser blocks a cross-origin call that sends a custom header missing from this list.
constexpr const char* kAllowedHeaders =
    "Authorization, Content-Type, x-platform, x-app-version, x-device-id, Idempotency-Key, X-Refresh-Token, "
    "Range, If-Range";
// The ranged reads of public files (the chart archives) need their range headers and tag.
constexpr const char* kExposedHeaders =
    "Content-Disposition, Idempotent-Replayed, Retry-After, Content-Range, Content-Length, Accept-Ranges, ETag";
}  // namespace

bool CorsPolicy::IsAllowed(const std::string& origin) const {
  return std::find(allowed_.begin(), allowed_.end(), origin) != allowed_.end();
}

bool CorsPolicy::IsSameOrigin(const Request& req, const std::string& origin) {
  return IsSameOrigin(req.Header("Host"), origin);
}

bool CorsPolicy::IsSameOrigin(const std::string& host, const std::string& origin) {
  // Either scheme is accepted, so "localhost:8080" matches both its http and https origins. An
  // empty host never matches.
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

bool CorsPolicy::IsPreflight(const Request& req) {
  return req.method == "OPTIONS" && !req.Header("Origin").empty() &&
         !req.Header("Access-Control-Request-Method").empty();
}

Response CorsPolicy::Preflight(const Request& req) const {
  std::string origin = req.Header("Origin");
  if (!IsAllowed(origin) && !IsSameOrigin(req, origin)) {
    return Response::Json(ApiError::Forbidden("ORIGIN_NOT_ALLOWED", "Origine non autorisée.").ToJson(), 403);
  }
  Response r = Response::NoContent();
  // Echoes the origin instead of "*", which browsers reject when credentials are allowed.
  r.SetHeader("Access-Control-Allow-Origin", origin);
  r.SetHeader("Access-Control-Allow-Credentials", "true");
  r.SetHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  r.SetHeader("Access-Control-Allow-Headers", kAllowedHeaders);
  r.SetHeader("Access-Control-Max-Age", "600");
  r.SetHeader("Vary", "Origin");
  return r;
}

void CorsPolicy::Decorate(const Request& req, Response& res) const {
  std::string origin = req.Header("Origin");
  // Without these headers the browser keeps the answer from the calling page; the request itself
  // has still run.
  if (origin.empty() || !IsAllowed(origin)) return;
  res.SetHeader("Access-Control-Allow-Origin", origin);
  res.SetHeader("Access-Control-Allow-Credentials", "true");
  res.SetHeader("Access-Control-Expose-Headers", kExposedHeaders);
  // The answer names one origin, so caches must not reuse it for another.
  res.SetHeader("Vary", "Origin");
}

}  // namespace halovarde::http
