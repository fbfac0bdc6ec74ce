// The conventions every endpoint shares, over real HTTP: envelopes, access checks, limits, CORS.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using http::Auth;
using http::Request;
using http::Response;

// Runs a real service and checks over HTTP the answers that its endpoints share: routing, error
// bodies, size limits, kept connections and CORS. TestRoutes adds a few small routes through the
// fixture's extra_routes option, and the tests mix them with the service's own, such as
// /api/partners. The fixture starts the service, creates an organisation in it, then issues a
// token for that organisation holding partner:view alone. That token can list partners but not
// create one, and several expected refusals depend on it.
void TestRoutes(http::Router& r) {
  // Builds a handler that answers its own label and the captured path parameters, so a test can
  // tell which route matched. The label is captured by copy because the handler outlives this
  // call.
  auto named = [](std::string name) {
    return [name](Request& req, Context&) { return Response::Json(json::object{{"route", name}, {"params", json::value_from(req.params)}}); };
  };
  // Added before the literal route below, so a router that took the first match would answer
  // "voyage" for /voyages/active.
  r.Add({"GET", "/api/test/voyages/{id}", Auth::kSelf, "", named("voyage")});
  r.Add({"GET", "/api/test/voyages/active", Auth::kSelf, "", named("active")});
  r.Add({"GET", "/api/test/public", Auth::kPublic, "", named("public")});
  r.Add({"POST", "/api/test/echo", Auth::kSelf, "", [](Request& req, Context&) {
           return Response::Json(json::object{{"body", req.Json()}});
         }});
  r.Add({"DELETE", "/api/test/thing", Auth::kSelf, "", [](Request& req, Context&) {
           req.Json();  // "{}" must be accepted for bodyless writes
           return Response::NoContent();
         }});
}

class Conventions : public ::testing::Test {
 protected:
  // Members are built in this order: the organisation needs the running service, and the token
  // needs both.
  TestService svc{{.extra_routes = TestRoutes}};
  std::string org = svc.CreateOrganization("Org A");
  std::string token = svc.TokenFor(org, {"partner:view"});
};

TEST_F(Conventions, LiteralRoutesWinOverParametersOverHttp) {
  auto c = svc.client();
  EXPECT_EQ(c.Get("/api/test/voyages/active", svc.Auth(token)).Json().at("route"), "active");
  auto v = c.Get("/api/test/voyages/42", svc.Auth(token)).Json();
  EXPECT_EQ(v.at("route"), "voyage");
  EXPECT_EQ(v.at("params").at("id"), "42");
}

TEST_F(Conventions, ErrorsComeInTheEnvelope) {
  auto c = svc.client();
  struct Case {
    std::string method, target;
    Headers headers;
    int status;
    std::string code;
  };
  // Each row fails at a different check: no such path, a known path with the wrong method, no
  // token, an unknown token, a good token without the permission, and a body of the wrong shape.
  const std::vector<Case> cases = {
      {"GET", "/api/nowhere", svc.Auth(token), 404, "NOT_FOUND"},
      {"PUT", "/api/test/public", {}, 405, "METHOD_NOT_ALLOWED"},
      {"GET", "/api/test/voyages/1", {}, 401, "UNAUTHORIZED"},
      {"GET", "/api/test/voyages/1", svc.Auth("forged"), 401, "UNAUTHORIZED"},
      {"POST", "/api/partners", svc.Auth(token), 403, "FORBIDDEN"},
      {"POST", "/api/test/echo", svc.Auth(token), 400, "INVALID_JSON"},
  };
  for (const auto& k : cases) {
    // "[1]" is well-formed JSON but not an object, which is enough for INVALID_JSON on the echo
    // route. On /api/partners the same body gets 403, so the permission is checked before the
    // body.
    auto res = c.Send(k.method, k.target, k.method == "POST" ? "[1]" : "", k.headers);
    EXPECT_EQ(res.status, k.status) << k.method << " " << k.target;
    EXPECT_EQ(res.Header("content-type"), "application/json");
    auto err = res.Json().at("error");
    EXPECT_EQ(err.at("code").as_string(), k.code) << k.target;
    EXPECT_TRUE(err.at("message").is_string() && !err.at("message").as_string().empty());
    EXPECT_TRUE(err.as_object().contains("details"));
  }
  // GET is the one method registered on this path, so the header must name it and nothing else.
  EXPECT_EQ(c.Send("PUT", "/api/test/public").Header("allow"), "GET");
  EXPECT_EQ(c.Get("/api/test/public").status, 200);
}

TEST_F(Conventions, BodylessWritesSendAnEmptyObjectAnd204HasNoBody) {
  auto res = svc.client().Send("DELETE", "/api/test/thing", "{}", {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}});
  EXPECT_EQ(res.status, 204);
  EXPECT_TRUE(res.body.empty());
  // A 204 carries no Content-Length, not even a zero one.
  EXPECT_EQ(res.Header("content-length"), "");
}

TEST_F(Conventions, RequestSizeLimitsAreEnforced) {
  auto c = svc.client();
  // 3 MiB is 3,145,728 characters before the JSON around it. The test pins that this is too much,
  // not where the limit lies.
  std::string big(3 * 1024 * 1024, 'x');
  auto res = c.Send("POST", "/api/test/echo", "{\"a\":\"" + big + "\"}", svc.Auth(token));
  EXPECT_EQ(res.status, 413);
  EXPECT_EQ(res.Json().at("error").at("code"), "PAYLOAD_TOO_LARGE");
  std::string raw = c.SendRaw("GET /health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n");
  EXPECT_NE(raw.find("431"), std::string::npos);
  // A malformed request line closes the connection without crashing the service.
  c.SendRaw("GARBAGE\r\n\r\n");
  EXPECT_EQ(c.Get("/health").status, 200);
}

TEST_F(Conventions, KeepAliveServesSeveralRequestsOnOneConnection) {
  // Both requests are sent in one go. HTTP/1.1 keeps the connection open after the first by
  // default, and the second asks to close it so the exchange has an end.
  std::string two = "GET /health HTTP/1.1\r\nHost: x\r\n\r\nGET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string raw = svc.client().SendRaw(two);
  std::size_t first = raw.find("HTTP/1.1 200");
  ASSERT_NE(first, std::string::npos);
  // Searching from first + 1 skips the status line already found, so a single answer cannot count
  // twice.
  EXPECT_NE(raw.find("HTTP/1.1 200", first + 1), std::string::npos);
}

TEST_F(Conventions, CorsAllowsTheDesktopOriginAndRefusesOthers) {
  auto c = svc.client();
  // A preflight carries no token, as browsers send none with it, so it must be answered without
  // authentication.
  auto pre = c.Send("OPTIONS", "/api/partners", "",
                    {{"Origin", "halovarde://app"}, {"Access-Control-Request-Method", "POST"},
                     {"Access-Control-Request-Headers", "authorization,idempotency-key"}});
  EXPECT_EQ(pre.status, 204);
  EXPECT_EQ(pre.Header("access-control-allow-origin"), "halovarde://app");
  for (std::string h : {"Authorization", "x-platform", "x-app-version", "x-device-id", "Idempotency-Key", "X-Refresh-Token"})
    EXPECT_NE(pre.Header("access-control-allow-headers").find(h), std::string::npos) << h;
  EXPECT_EQ(pre.Header("access-control-allow-credentials"), "true");

  // A second accepted origin must come back as itself, which a fixed header value could not
  // satisfy.
  auto get = c.Get("/api/partners", {{"Origin", "http://localhost:3001"}, {"Authorization", "Bearer " + token}});
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.Header("access-control-allow-origin"), "http://localhost:3001");

  auto evil_pre = c.Send("OPTIONS", "/api/partners", "", {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(evil_pre.status, 403);
  EXPECT_EQ(evil_pre.Header("access-control-allow-origin"), "");
  // Only the missing header is checked here: without it a browser keeps the answer from the
  // calling page.
  auto evil_get = c.Get("/api/partners", {{"Origin", "https://evil.example"}, {"Authorization", "Bearer " + token}});
  EXPECT_EQ(evil_get.Header("access-control-allow-origin"), "");
  // The token also lacks the right to create partners, so ORIGIN_NOT_ALLOWED instead of FORBIDDEN
  // shows that the origin is checked first.
  auto evil_write = c.PostJson("/api/partners", json::object{}, {{"Origin", "https://evil.example"}, {"Authorization", "Bearer " + token}});
  EXPECT_EQ(evil_write.status, 403);
  EXPECT_EQ(evil_write.Json().at("error").at("code"), "ORIGIN_NOT_ALLOWED");
}

}  // namespace
}  // namespace halovarde::testing
