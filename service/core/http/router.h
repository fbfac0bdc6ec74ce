// The route table. A route is declared once with its method, path pattern, who may call it and
// the permission it needs; the dispatcher enforces both before the handler runs.
// Patterns are literal segments and `{name}` parameters; at the first segment where two
// matching patterns differ, the literal one wins ("/api/voyages/active" over "/api/voyages/{id}").
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/http/request.h"
#include "core/http/response.h"

namespace halovarde {
class Context;
}

namespace halovarde::http {

enum class Auth {
  kPublic,  // anyone, no token needed
  kMember,  // a signed-in user of an organisation
};

using Handler = std::function<Response(Request&, Context&)>;

struct Route {
  std::string method;  // GET, POST, PUT, PATCH, DELETE
  std::string path;    // pattern, e.g. "/api/partners/{id}"
  Auth auth = Auth::kMember;
  std::string permission;  // empty: any member
  Handler handler;
  // Writes run in one transaction with their idempotency record; a handler that calls out to
  // slow outside services may opt out and manage its own transactions.
  bool transactional = true;
};

struct RouteMatch {
  const Route* route = nullptr;
  std::map<std::string, std::string> params;
  int status = 404;                    // 200 matched, 404 no path, 405 path without that method
  std::vector<std::string> allowed;    // methods of the path, for 405
};

class Router {
 public:
  // Throws std::invalid_argument for a malformed pattern or a duplicate method + pattern.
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
