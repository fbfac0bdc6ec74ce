// Turns one request into one response: health, CORS, the route table with its access checks,
// idempotent writes in a transaction, the built client, and the error envelope. Runs on a
// worker thread; the server owns the sockets.
#pragma once
#include <chrono>
#include <memory>
#include <mutex>

#include "core/context.h"
#include "core/http/api_error.h"
#include "core/http/cors.h"
#include "core/http/router.h"
#include "core/http/static_files.h"
#include "core/idempotency.h"

namespace halovarde::http {

class Dispatcher {
 public:
  Dispatcher(Services& services, const Router& router, CorsPolicy cors, StaticFiles static_files);
  // Never throws: every failure becomes an error response.
  Response Handle(Request& req);
  // The principal for a bearer token, or nothing (used by the WebSocket upgrade as well).
  std::optional<Principal> Authenticate(const std::string& token);
  const CorsPolicy& cors() const { return cors_; }

 private:
  Response Route(Request& req);
  Response Health();
  Response RunRoute(const http::Route& route, Request& req, Context& ctx);
  Response RunWrite(const http::Route& route, Request& req, Context& ctx);
  Response RunIdempotent(const http::Route& route, Request& req, Context& ctx, const std::string& key);
  void PublishPending(Context& ctx);

  Services& services_;
  const Router& router_;
  CorsPolicy cors_;
  StaticFiles static_files_;
  IdempotencyStore idempotency_;
  // The last successful database probe: health checks within a second reuse it.
  std::mutex health_mu_;
  std::chrono::steady_clock::time_point healthy_until_{};
};

// The error envelope for an ApiError (status, body, content type).
Response ErrorResponse(const ApiError& e);

}  // namespace halovarde::http
