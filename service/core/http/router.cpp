/*
 * Checks and stores the route table, then finds the route for a request. Add splits each pattern
 * into parallel lists of literals and parameter names, kept in compiled_ at the same index as its
 * route in routes_. Match compares the decoded segments with the patterns of the same length and
 * answers 200, 404 or 405. A match points into routes_, so all routes must be added before
 * matching starts.
 */
#include "core/http/router.h"

#include <stdexcept>

namespace halovarde::http {

Permission Permission::AnyOf(std::vector<std::string> codes) {
  Permission p;
  // Empty codes are dropped: an all-empty list then counts as no permission, which Add refuses on
  // a kMember route, where HeldBy would let everyone through.
  for (auto& c : codes)
    if (!c.empty()) p.codes_.push_back(std::move(c));
  return p;
}

void Router::Add(Route route) {
  if (route.path.empty() || route.path[0] != '/') throw std::invalid_argument("route path must start with /: " + route.path);
  if (route.auth == Auth::kMember && route.permission.empty())
    throw std::invalid_argument("route " + route.method + " " + route.path +
                                " needs a permission, or a declaration as public or self-service");
  if (route.auth != Auth::kMember && !route.permission.empty())
    throw std::invalid_argument("public or self-service route with a permission: " + route.method + " " + route.path);
  if (route.without_database && (route.auth != Auth::kPublic || route.method != "GET"))
    throw std::invalid_argument("only a public GET is answered without the database: " + route.method + " " + route.path);
  Compiled c;
  std::size_t start = 1;
  while (start <= route.path.size()) {
    auto end = route.path.find('/', start);
    if (end == std::string::npos) end = route.path.size();
    std::string seg = route.path.substr(start, end - start);
    if (seg.size() >= 2 && seg.front() == '{' && seg.back() == '}') {
      c.parts.emplace_back();
      c.names.push_back(seg.substr(1, seg.size() - 2));
    } else {
      if (seg.find_first_of("{}") != std::string::npos) throw std::invalid_argument("bad route segment: " + route.path);
      c.parts.push_back(seg);
      c.names.emplace_back();
    }
    start = end + 1;
  }
  // Parameters compare as "", so "/a/{id}" and "/a/{name}" are duplicates.
  for (std::size_t i = 0; i < routes_.size(); ++i)
    if (routes_[i].method == route.method && compiled_[i].parts == c.parts)
      throw std::invalid_argument("duplicate route " + route.method + " " + route.path);
  routes_.push_back(std::move(route));
  compiled_.push_back(std::move(c));
}

RouteMatch Router::Match(const std::string& method, const std::vector<std::string>& segments) const {
  RouteMatch best;
  const Compiled* best_shape = nullptr;
  std::vector<std::string> decoded;
  decoded.reserve(segments.size());
  for (const auto& s : segments) {
    auto d = PercentDecode(s, false);
    // A malformed escape cannot name a path, so the answer stays 404.
    if (!d) return best;
    decoded.push_back(std::move(*d));
  }
  // Literal beats parameter at the first position where two candidate patterns differ.
  auto more_specific = [](const Compiled& a, const Compiled& b) {
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
      bool a_lit = a.names[i].empty(), b_lit = b.names[i].empty();
      if (a_lit != b_lit) return a_lit;
    }
    return false;
  };
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    const auto& c = compiled_[i];
    if (c.parts.size() != decoded.size()) continue;
    bool ok = true;
    // A parameter does not match an empty segment, so "/a/" is not taken for "/a/{id}".
    for (std::size_t k = 0; k < c.parts.size() && ok; ++k)
      ok = c.names[k].empty() ? c.parts[k] == decoded[k] : !decoded[k].empty();
    if (!ok) continue;
    if (routes_[i].method != method) {
      // The path exists under another method: remembered for a 405 if no route fits.
      best.allowed.push_back(routes_[i].method);
      continue;
    }
    // The order of registration does not matter: for /a/b/c, "/a/b/{y}" beats "/a/{x}/c" at the
    // second segment.
    if (best_shape && !more_specific(c, *best_shape)) continue;
    best.route = &routes_[i];
    best_shape = &c;
  }
  if (best.route) {
    best.status = 200;
    for (std::size_t k = 0; k < best_shape->names.size(); ++k)
      if (!best_shape->names[k].empty()) best.params[best_shape->names[k]] = decoded[k];
  } else if (!best.allowed.empty()) {
    best.status = 405;
  }
  return best;
}

}  // namespace halovarde::http
