/*
 * Builds a router with overlapping patterns and checks which route a path selects, then which
 * registrations are turned down. Matching takes a method and the encoded path segments, and gives
 * a status with the route and its decoded parameters, or the allowed methods. Registration is the
 * place where bad patterns and incoherent access rules are stopped, by an exception, before a
 * request can meet them.
 */
#include "core/http/router.h"

#include <gtest/gtest.h>

#include <set>

namespace halovarde::http {
namespace {

// Goes through the real target parser so that Match receives the same encoded segments as in
// service. The parser's result is ignored, so the paths given here must be well formed.
std::vector<std::string> Segments(const std::string& path) {
  Request r;
  r.ParseTarget(path);
  return r.raw_segments;
}

Router MakeRouter() {
  Router router;
  // The name is captured by copy because the handler outlives this call.
  auto named = [](std::string name) {
    return [name](Request&, Context&) { return Response::Json(boost::json::value(name)); };
  };
  // The parameter pattern is added before the literal one, so a router that took the first match
  // in order of registration would fail the tests.
  router.Add({"GET", "/api/voyages/{id}", Auth::kSelf, "", named("voyage")});
  router.Add({"GET", "/api/voyages/active", Auth::kSelf, "", named("active")});
  router.Add({"PATCH", "/api/voyages/{id}", Auth::kSelf, "", named("patch")});
  router.Add({"GET", "/api/voyages/{id}/stops/{stopId}", Auth::kSelf, "", named("stop")});
  router.Add({"GET", "/api/voyages/{id}/stops/order", Auth::kSelf, "", named("order")});
  router.Add({"GET", "/api/{kind}/active/list", Auth::kSelf, "", named("kind-active")});
  router.Add({"GET", "/api/boats/{id}/list", Auth::kSelf, "", named("boat-list")});
  return router;
}

TEST(Router, LiteralSegmentsWinOverParameters) {
  Router router = MakeRouter();
  struct Case {
    std::string method, path, pattern;
    std::map<std::string, std::string> params;
  };
  // PATCH on /active falls to {id} because the literal route exists for GET alone. In the last row
  // a%2Fb stays one segment and is decoded afterwards, giving the id "a/b".
  const std::vector<Case> cases = {
      {"GET", "/api/voyages/active", "/api/voyages/active", {}},
      {"GET", "/api/voyages/42", "/api/voyages/{id}", {{"id", "42"}}},
      {"PATCH", "/api/voyages/active", "/api/voyages/{id}", {{"id", "active"}}},
      {"GET", "/api/voyages/7/stops/order", "/api/voyages/{id}/stops/order", {{"id", "7"}}},
      {"GET", "/api/voyages/7/stops/s1", "/api/voyages/{id}/stops/{stopId}", {{"id", "7"}, {"stopId", "s1"}}},
      // The first differing segment decides: "boats" (literal) beats "{kind}".
      {"GET", "/api/boats/active/list", "/api/boats/{id}/list", {{"id", "active"}}},
      {"GET", "/api/voyages/a%2Fb", "/api/voyages/{id}", {{"id", "a/b"}}},
  };
  for (const auto& c : cases) {
    auto m = router.Match(c.method, Segments(c.path));
    // Stops the test before the route is read, as a failed match has none to offer.
    ASSERT_EQ(m.status, 200) << c.path;
    EXPECT_EQ(m.route->path, c.pattern) << c.path;
    EXPECT_EQ(m.params, c.params) << c.path;
  }
}

TEST(Router, UnknownPathIs404AndWrongMethodIs405WithAllowedMethods) {
  Router router = MakeRouter();
  EXPECT_EQ(router.Match("GET", Segments("/api/nothing")).status, 404);
  EXPECT_EQ(router.Match("GET", Segments("/api/voyages")).status, 404);
  EXPECT_EQ(router.Match("GET", Segments("/api/voyages/")).status, 404);  // empty parameter
  // The path fits /api/voyages/{id} under two methods, so the answer is 405 with both of them
  // rather than 404.
  auto m = router.Match("DELETE", Segments("/api/voyages/3"));
  EXPECT_EQ(m.status, 405);
  EXPECT_EQ(m.allowed, (std::vector<std::string>{"GET", "PATCH"}));
}

TEST(Router, RefusesDuplicateAndMalformedPatterns) {
  Router router = MakeRouter();
  Handler h = [](Request&, Context&) { return Response::NoContent(); };
  // Parameter names do not tell patterns apart: {other} takes the same paths as the {id} already
  // registered for GET.
  EXPECT_THROW(router.Add({"GET", "/api/voyages/{other}", Auth::kSelf, "", h}), std::invalid_argument);
  EXPECT_THROW(router.Add({"GET", "api/x", Auth::kSelf, "", h}), std::invalid_argument);
  // A parameter has to fill its whole segment.
  EXPECT_THROW(router.Add({"GET", "/api/x{y}", Auth::kSelf, "", h}), std::invalid_argument);
}

// Every route says who may call it: a member route without a permission is a forgotten check.
TEST(Router, RefusesRoutesThatDoNotSayWhoMayCallThem) {
  Router router;
  Handler h = [](Request&, Context&) { return Response::NoContent(); };
  struct Case {
    Auth auth;
    Permission permission;
    bool accepted;
    bool without_database = false;  // answered on the I/O thread: public reads only
    const char* method = "GET";
  };
  // A member route needs a permission that is not blank, even inside AnyOf; public and self routes
  // must not name one. Answering without the database is accepted for a public GET and refused for
  // a POST, a member route or a self route.
  const Case cases[] = {
      {Auth::kMember, "", false},
      {Auth::kMember, Permission::AnyOf({"", ""}), false},
      {Auth::kPublic, "boat:view", false},
      {Auth::kSelf, "boat:view", false},
      {Auth::kMember, "boat:view", true},
      {Auth::kMember, Permission::AnyOf({"boat:create", "boat:update"}), true},
      {Auth::kPublic, "", true},
      {Auth::kSelf, "", true},
      {Auth::kPublic, "", true, true},
      {Auth::kPublic, "", false, true, "POST"},
      {Auth::kMember, "boat:view", false, true},
      {Auth::kSelf, "", false, true},
  };
  int n = 0;
  for (const auto& k : cases) {
    // The counter gives each case its own path, so a refusal cannot come from a duplicate.
    Route route{k.method, "/api/case" + std::to_string(++n), k.auth, k.permission, h};
    route.without_database = k.without_database;
    if (k.accepted) EXPECT_NO_THROW(router.Add(route)) << n;
    else EXPECT_THROW(router.Add(route), std::invalid_argument) << n;
  }
  // Stands in for a caller: a predicate telling whether a given permission is in the set held.
  auto holds = [](std::set<std::string> held) { return [held](const std::string& c) { return held.count(c) > 0; }; };
  auto any = Permission::AnyOf({"boat:create", "boat:update"});
  // One permission of the list is enough.
  EXPECT_TRUE(any.HeldBy(holds({"boat:update"})));
  EXPECT_FALSE(any.HeldBy(holds({"boat:view", "boat:delete"})));
  // The empty permission asks for nothing, so a caller who holds none passes.
  EXPECT_TRUE(Permission().HeldBy(holds({})));
}

}  // namespace
}  // namespace halovarde::http
