// The route table. A route is declared once with its method, path pattern, who may call it
// (anyone, a member on their own records, or a member holding a permission) and the fields of its
// body; the dispatcher enforces the access before the handler runs.
// Patterns are literal segments and `{name}` parameters; at the first segment where two
// matching patterns differ, the literal one wins ("/api/voyages/active" over "/api/voyages/{id}").
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "core/http/request.h"
#include "core/context.h"
#include "core/db/database.h"
#include "core/http/response.h"

namespace halovarde::http {

enum class Auth {
  kPublic,  // anyone, no token needed
  kMember,  // a signed-in member holding the route's permission (required)
  kSelf,    // a signed-in member acting on their own records only (profile, device): no permission
};

// What a kMember route's caller must hold: one permission code, or any one of several.
class Permission {
 public:
  Permission() = default;
  Permission(const char* code) : Permission(std::string(code)) {}  // NOLINT: routes read "boat:view"
  Permission(std::string code) {                                     // NOLINT
    if (!code.empty()) codes_.push_back(std::move(code));
  }
  static Permission AnyOf(std::vector<std::string> codes);
  bool empty() const { return codes_.empty(); }
  const std::vector<std::string>& codes() const { return codes_; }
  // Whether a caller for whom `has(code)` answers which codes they hold may call the route.
  template <typename Has>
  bool HeldBy(Has&& has) const {
    for (const auto& c : codes_)
      if (has(c)) return true;
    return codes_.empty();
  }

 private:
  std::vector<std::string> codes_;
};

// One member of a write's JSON body as the route declares it: what the sweeps over the route
// table build valid bodies from and mutate. The handler keeps validating the body itself.
struct BodyField {
  // kAny: any JSON value (kept as its text).
  enum class Type { kText, kInteger, kNumber, kBoolean, kTimestamp, kDate, kId, kArray, kObject, kAny };
  std::string name;
  Type type = Type::kText;
  bool required = false;
  std::size_t max_length = 0;  // text, in characters; 0: none declared
  std::optional<double> min, max;
  std::vector<std::string> choices;  // text among these
  // kId: the kind of record it names ("boats"), as the literal path segment before an `{id}`.
  std::string id_kind;
  // A value the handler accepts, when the declaration alone cannot build one (a reading above the
  // stored one, a JSON list of a given shape).
  std::optional<boost::json::value> example;
};

struct Body {
  std::vector<BodyField> fields;
  // The handler ignores members it does not know instead of refusing them.
  bool open = false;
};

using Handler = std::function<Response(Request&, Context&)>;

struct Route {
  std::string method;  // GET, POST, PUT, PATCH, DELETE
  std::string path;    // pattern, e.g. "/api/partners/{id}"
  Auth auth = Auth::kMember;
  Permission permission;  // kMember only: required
  Handler handler;
  // Writes run in one transaction with their idempotency record; a handler that calls out to
  // slow outside services may opt out and manage its own transactions.
  bool transactional = true;
  // The JSON body of a write, when it takes one.
  Body body;
  // The route serves data of no organisation (the waterway reference): its path ids are not
  // tenant ids.
  bool shared = false;
  // An event stream opened by a browser's EventSource, which cannot send headers: the token may
  // come in the `access_token` query parameter instead (redacted from the request log). Only
  // stream routes set it; every other route reads the Authorization header alone.
  bool token_in_query = false;
  // A public route whose callers are machines holding a credential of their own (a boat's
  // ingest key) rather than members: the bearer token is resolved by this instead, and the
  // route answers 401 without a principal. The principal's user id names the credential, so
  // idempotency keys are kept per credential.
  std::function<std::optional<Principal>(const std::string& token, db::Connection& conn)> credential;
  // The body carries a secret (a password asked again): an Idempotency-Key is ignored, so the
  // body is never fingerprinted nor its answer recorded.
  bool secret_body = false;
  // A public read whose handler touches neither the database nor an outside service (files of
  // a folder): the I/O thread answers it itself, without the round trip through a worker.
  bool without_database = false;
};

struct RouteMatch {
  const Route* route = nullptr;
  std::map<std::string, std::string> params;
  int status = 404;                    // 200 matched, 404 no path, 405 path without that method
  std::vector<std::string> allowed;    // methods of the path, for 405
};

class Router {
 public:
  // Throws std::invalid_argument for a malformed pattern, a duplicate method + pattern, an
  // access declaration that does not say who may call (a kMember route without a permission, a
  // public or self-service route with one), or `without_database` on other than a public GET.
  void Add(Route route);
  // `segments` are the raw (still percent-encoded) path segments; parameters come back decoded.
  RouteMatch Match(const std::string& method, const std::vector<std::string>& segments) const;
  const std::vector<Route>& routes() const { return routes_; }

 private:
  struct Compiled {
    std::vector<std::string> parts;  // literal text, or "" for a parameter
    std::vector<std::string> names;  // parameter names by position ("" for literals)
  };
  std::vector<Route> routes_;
  std::vector<Compiled> compiled_;
};

}  // namespace halovarde::http
