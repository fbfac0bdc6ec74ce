// Turns one request into one response: health, CORS, the route table with its access checks,
// idempotent writes in a transaction, the built client, and the error envelope. Handle runs on
// a worker thread; HandleWithoutDatabase on the I/O thread. The server owns the sockets.
#pragma once
#include <atomic>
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
  Dispatcher(Services& services, const Router& router, CorsPolicy cors, StaticFiles static_files,
             IdempotencyStore idempotency);
  // Never throws: every failure becomes an error response.
  Response Handle(Request& req);
  // The answer when it needs neither the database nor a worker (preflights, refusals, the built
  // client, a health answer probed within the last second, a public route declared
  // `without_database` outside /api/); nothing otherwise, and the
  // request then goes to Handle. Never throws, never blocks on the database.
  std::optional<Response> HandleWithoutDatabase(Request& req);
  // For a request whose body is not received yet (an upload): its refusal when the route, the
  // caller or the permission already decide it; nothing when the body may come. Never throws.
  std::optional<Response> CheckBeforeBody(Request& req);
  // The principal for a bearer token, or nothing (used by the WebSocket upgrade as well).
  std::optional<Principal> Authenticate(const std::string& token);
  // The principal while the token's session stays open (a live socket's re-check).
  std::optional<Principal> RecheckSession(const std::string& token);
  const CorsPolicy& cors() const { return cors_; }

 private:
  template <typename Answer>
  auto Guarded(Request& req, Answer answer) -> decltype(answer());
  std::optional<Response> Early(Request& req);
  Response Route(Request& req);
  // The caller of a matched route, its access checked; throws the 401 or 403.
  std::optional<Principal> Admit(const http::Route& route, const Request& req);
  Response Health();
  Response HealthAnswer(int status) const;
  Response RunRoute(const http::Route& route, Request& req, Context& ctx);
  Response RunWrite(const http::Route& route, Request& req, Context& ctx);
  Response RunIdempotent(const http::Route& route, Request& req, Context& ctx, const std::string& key);
  // A transactional write: claim, effect and recorded answer in one write transaction.
  Response RunIdempotentInTransaction(const http::Route& route, Request& req, Context& ctx, const std::string& key,
                                      const std::string& fingerprint);
  // A write managing its own transactions, behind a committed claim.
  Response RunIdempotentAfterClaim(const http::Route& route, Request& req, Context& ctx, const std::string& key,
                                   const std::string& fingerprint);
  void PublishPending(Context& ctx);

  Services& services_;
  const Router& router_;
  CorsPolicy cors_;
  StaticFiles static_files_;
  IdempotencyStore idempotency_;
  // The last successful database probe: health checks within a second reuse it without a lock.
  // The mutex keeps concurrent probes to one.
  std::mutex probe_mu_;
  std::atomic<std::chrono::steady_clock::rep> healthy_until_{0};
};

// The error envelope for an ApiError (status, body, content type).
Response ErrorResponse(const ApiError& e);

}  // namespace halovarde::http
