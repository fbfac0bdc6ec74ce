#include "core/http/dispatcher.h"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include <thread>

#include "core/config.h"
#include "core/db/dialect.h"
#include "core/http/api_error.h"
#include "core/ids.h"

namespace halovarde::http {
namespace json = boost::json;
namespace {

// Responses worth replaying for the same key: successes and definitive refusals. Transient
// answers (auth, conflicts, rate limits, server errors) release the key so a retry runs again.
bool IsReplayable(int status) {
  if (status >= 200 && status < 300) return true;
  return status >= 400 && status < 500 && status != 401 && status != 403 && status != 408 &&
         status != 409 && status != 429;
}

StoredResponse ToStored(const Response& r) { return {r.status, r.content_type, r.body}; }

Response FromStored(const StoredResponse& s) {
  Response r;
  r.status = s.status;
  r.content_type = s.content_type;
  r.body = s.body;
  r.SetHeader("Idempotent-Replayed", "true");
  return r;
}

// Whether a route is declared under the path's first segment outside /api (a module's public
// files, such as the chart archives): such a path goes to the route table, not the built client.
bool RoutedOutsideApi(const Router& router, const std::string& path) {
  const auto end = path.find('/', 1);
  const std::string_view first = std::string_view(path).substr(0, end == std::string::npos ? path.size() : end + 1);
  if (first.size() < 3 || first.back() != '/') return false;
  for (const auto& r : router.routes())
    if (r.path.compare(0, first.size(), first) == 0) return true;
  return false;
}

// HEAD is answered as GET without its body (the server drops it).
const std::string& MatchedMethod(const Request& req) {
  static const std::string kGet = "GET";
  return req.method == "HEAD" ? kGet : req.method;
}

}  // namespace

Response ErrorResponse(const ApiError& e) { return Response::Json(e.ToJson(), e.status()); }

Dispatcher::Dispatcher(Services& services, const Router& router, CorsPolicy cors, StaticFiles static_files,
                       IdempotencyStore idempotency)
    : services_(services),
      router_(router),
      cors_(std::move(cors)),
      static_files_(std::move(static_files)),
      idempotency_(std::move(idempotency)) {}

std::optional<Principal> Dispatcher::Authenticate(const std::string& token) {
  if (token.empty() || !services_.verify_token) return std::nullopt;
  auto conn = services_.database->Acquire();
  return services_.verify_token(token, *conn);
}

std::optional<Principal> Dispatcher::RecheckSession(const std::string& token) {
  const auto& verify = services_.verify_session ? services_.verify_session : services_.verify_token;
  if (token.empty() || !verify) return std::nullopt;
  auto conn = services_.database->Acquire();
  return verify(token, *conn);
}

template <typename Answer>
auto Dispatcher::Guarded(Request& req, Answer answer) -> decltype(answer()) {
  decltype(answer()) res;
  try {
    res = answer();
  } catch (const ApiError& e) {
    if (!e.internal().empty())
      spdlog::log(e.status() >= 500 ? spdlog::level::err : spdlog::level::warn, "{} {}: {} {}", req.method, req.path,
                  e.code(), e.internal());
    res = ErrorResponse(e);
  } catch (const std::exception& e) {
    spdlog::error("{} {}: {}", req.method, req.path, e.what());
    res = ErrorResponse(ApiError::Internal());
  }
  if (res) cors_.Decorate(req, *res);
  return res;
}

Response Dispatcher::Handle(Request& req) {
  return *Guarded(req, [&] { return std::optional<Response>(Route(req)); });
}

std::optional<Response> Dispatcher::HandleWithoutDatabase(Request& req) {
  return Guarded(req, [&] { return Early(req); });
}

std::optional<Response> Dispatcher::Early(Request& req) {
  if (CorsPolicy::IsPreflight(req)) return cors_.Preflight(req);
  std::string origin = req.Header("Origin");
  if (!origin.empty() && req.IsWrite() && !cors_.IsAllowed(origin) && !CorsPolicy::IsSameOrigin(req, origin))
    throw ApiError::Forbidden("ORIGIN_NOT_ALLOWED", "Origine non autorisée.");

  if (req.path == "/health" && (req.method == "GET" || req.method == "HEAD")) {
    if (std::chrono::steady_clock::now().time_since_epoch().count() < healthy_until_.load(std::memory_order_relaxed))
      return HealthAnswer(200);
    return std::nullopt;
  }
  // The service's own map tiles are routes too, beside the API, as are the public files a module
  // declares outside it (the chart archives).
  bool api = req.path == "/api" || req.path.rfind("/api/", 0) == 0 || req.path.rfind("/tiles/", 0) == 0;
  if (api) return std::nullopt;
  if (!RoutedOutsideApi(router_, req.path)) {
    if (static_files_.enabled() && (req.method == "GET" || req.method == "HEAD"))
      return static_files_.Serve(req.path, req.Header("Accept-Encoding"), req.Header("If-None-Match"));
    throw ApiError::NotFound();
  }
  auto match = router_.Match(MatchedMethod(req), req.raw_segments);
  if (match.route && match.route->without_database && match.route->auth == Auth::kPublic && !req.IsWrite()) {
    req.params = std::move(match.params);
    Context ctx(services_, std::nullopt);
    return match.route->handler(req, ctx);
  }
  return std::nullopt;
}

Response Dispatcher::Route(Request& req) {
  if (auto early = Early(req)) return std::move(*early);
  if (req.path == "/health") return Health();

  auto match = router_.Match(MatchedMethod(req), req.raw_segments);
  if (match.status == 405) {
    std::string allow;
    for (const auto& m : match.allowed) allow += (allow.empty() ? "" : ", ") + m;
    Response r = ErrorResponse(ApiError::MethodNotAllowed());
    r.SetHeader("Allow", allow);
    return r;
  }
  if (!match.route) throw ApiError::NotFound();
  req.params = std::move(match.params);
  const auto& route = *match.route;
  Context ctx(services_, Admit(route, req));
  return RunRoute(route, req, ctx);
}

std::optional<Principal> Dispatcher::Admit(const http::Route& route, const Request& req) {
  std::optional<Principal> principal;
  std::string token = req.BearerToken();
  if (token.empty() && route.token_in_query) token = req.QueryParam("access_token").value_or("");
  if (route.credential) {
    if (!token.empty()) {
      auto conn = services_.database->Acquire();
      principal = route.credential(token, *conn);
    }
    if (!principal) throw ApiError::Unauthorized();
    return principal;
  }
  if (!token.empty()) principal = Authenticate(token);
  if (route.auth != Auth::kPublic) {
    if (!principal) throw ApiError::Unauthorized();
    // Permissions are checked here, on every call: hiding a button in the client is only a courtesy.
    if (!route.permission.HeldBy([&](const std::string& code) { return principal->Has(code); }))
      throw ApiError::Forbidden();
  }
  return principal;
}

std::optional<Response> Dispatcher::CheckBeforeBody(Request& req) {
  return Guarded(req, [&]() -> std::optional<Response> {
    if (auto early = Early(req)) return early;
    auto match = router_.Match(MatchedMethod(req), req.raw_segments);
    // A method the path does not take is answered with its Allow list once the body is in.
    if (match.status == 405) return std::nullopt;
    if (!match.route) throw ApiError::NotFound();
    Admit(*match.route, req);
    return std::nullopt;
  });
}

Response Dispatcher::HealthAnswer(int status) const {
  json::object body{{"status", status == 200 ? "ok" : "unavailable"}, {"version", HALOVARDE_VERSION},
                    {"database", db::EngineName(services_.database->engine())}};
  return Response::Json(body, status);
}

Response Dispatcher::Health() {
  // Probing opens a fresh connection, so a success is reused for a second: load balancers and
  // the clients' probes call this often.
  std::lock_guard lock(probe_mu_);
  auto now = std::chrono::steady_clock::now();
  if (now.time_since_epoch().count() < healthy_until_.load()) return HealthAnswer(200);
  // A real table, not "SELECT 1": a damaged database must make the check fail.
  if (auto error = services_.database->Check("SELECT count(*) FROM schema_migrations", std::chrono::seconds(2))) {
    spdlog::warn("health check: database does not answer: {}", *error);
    return HealthAnswer(503);
  }
  healthy_until_ = (now + std::chrono::seconds(1)).time_since_epoch().count();
  return HealthAnswer(200);
}

Response Dispatcher::RunRoute(const http::Route& route, Request& req, Context& ctx) {
  if (!req.IsWrite()) {
    Response r = route.handler(req, ctx);
    PublishPending(ctx);
    return r;
  }
  std::string key = req.Header("Idempotency-Key");
  if (!key.empty() && ctx.signed_in() && !route.secret_body) {
    if (key.size() > 200) throw ApiError::BadRequest("Clé d'idempotence trop longue.", "INVALID_IDEMPOTENCY_KEY");
    return RunIdempotent(route, req, ctx, key);
  }
  return RunWrite(route, req, ctx);
}

Response Dispatcher::RunWrite(const http::Route& route, Request& req, Context& ctx) {
  if (!route.transactional) {
    Response r = route.handler(req, ctx);
    PublishPending(ctx);
    return r;
  }
  Response r;
  {
    db::Transaction tx(ctx.db(), true);
    r = route.handler(req, ctx);
    tx.Commit();
  }
  PublishPending(ctx);
  return r;
}

namespace {
// The answer for a key another attempt settled (or still holds), or nothing when this one proceeds.
std::optional<Response> Settled(const IdempotencyStore::Claim& claim) {
  switch (claim.outcome) {
    case IdempotencyStore::Outcome::kReplay: return FromStored(claim.stored);
    case IdempotencyStore::Outcome::kMismatch:
      throw ApiError::Unprocessable("IDEMPOTENCY_KEY_REUSED", "Cette clé d'idempotence a déjà servi pour une autre requête.");
    case IdempotencyStore::Outcome::kBusy: {
      Response r = ErrorResponse(ApiError::Conflict(
          "IDEMPOTENCY_IN_PROGRESS", "Cette requête est déjà en cours de traitement. Réessayez dans un instant."));
      r.SetHeader("Retry-After", "1");
      return r;
    }
    case IdempotencyStore::Outcome::kProceed: break;
  }
  return std::nullopt;
}
}  // namespace

Response Dispatcher::RunIdempotent(const http::Route& route, Request& req, Context& ctx, const std::string& key) {
  const auto& user = ctx.user();
  std::string fingerprint = Sha256Hex(req.method + "\n" + req.target + "\n" + user.user_id + "\n" + req.body);
  if (route.transactional) return RunIdempotentInTransaction(route, req, ctx, key, fingerprint);
  return RunIdempotentAfterClaim(route, req, ctx, key, fingerprint);
}

Response Dispatcher::RunIdempotentInTransaction(const http::Route& route, Request& req, Context& ctx,
                                                const std::string& key, const std::string& fingerprint) {
  const std::string& org = ctx.user().organization_id;
  auto& conn = ctx.db();
  auto deadline = std::chrono::steady_clock::now() + idempotency_.wait();
  for (;;) {
    db::Transaction tx(conn, true);
    auto claim = idempotency_.ClaimInTransaction(conn, org, ctx.user().user_id, key, fingerprint);
    if (claim.outcome == IdempotencyStore::Outcome::kBusy && std::chrono::steady_clock::now() < deadline) {
      tx.Rollback();  // the writer's turn is not held while waiting
      std::this_thread::sleep_for(IdempotencyStore::poll());
      continue;
    }
    if (auto settled = Settled(claim)) return std::move(*settled);

    Response r;
    // A definitive refusal undoes the handler's effects but keeps the claim, recorded with the
    // refusal so the replay gets the same answer; any other failure rolls back the claim too.
    conn.Query("SAVEPOINT handler");
    try {
      r = route.handler(req, ctx);
    } catch (const ApiError& e) {
      if (!IsReplayable(e.status())) throw;
      conn.Query("ROLLBACK TO SAVEPOINT handler");
      ctx.TakePendingEvents();
      r = ErrorResponse(e);
    }
    if (IsReplayable(r.status) && !r.file && !r.stream) idempotency_.Complete(conn, org, key, ToStored(r));
    else idempotency_.Forget(conn, org, key);
    tx.Commit();
    PublishPending(ctx);
    return r;
  }
}

Response Dispatcher::RunIdempotentAfterClaim(const http::Route& route, Request& req, Context& ctx,
                                             const std::string& key, const std::string& fingerprint) {
  auto& db = *services_.database;
  const std::string& org = ctx.user().organization_id;
  auto claim = idempotency_.Begin(db, org, ctx.user().user_id, key, fingerprint);
  if (auto settled = Settled(claim)) return std::move(*settled);

  Response r;
  try {
    // The handler manages its own transactions (a slow outside call must not hold the write
    // lock); its answer is recorded afterwards, the claim keeping concurrent replays out.
    r = route.handler(req, ctx);
  } catch (const ApiError& e) {
    // A definitive refusal is recorded so the replay gets the same answer.
    r = ErrorResponse(e);
    if (IsReplayable(e.status())) {
      db::Transaction tx(ctx.db(), true);
      idempotency_.Complete(ctx.db(), org, key, ToStored(r));
      tx.Commit();
    } else {
      idempotency_.Release(db, org, key);
    }
    return r;
  } catch (...) {
    idempotency_.Release(db, org, key);
    throw;
  }
  if (IsReplayable(r.status) && !r.file && !r.stream) {
    db::Transaction tx(ctx.db(), true);
    idempotency_.Complete(ctx.db(), org, key, ToStored(r));
    tx.Commit();
  } else {
    idempotency_.Release(db, org, key);
  }
  PublishPending(ctx);
  return r;
}

void Dispatcher::PublishPending(Context& ctx) {
  for (auto& e : ctx.TakePendingEvents()) services_.hub.Publish(e);
}

}  // namespace halovarde::http
