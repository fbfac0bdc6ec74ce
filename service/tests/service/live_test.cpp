// The live channel (WebSocket /ws/messaging) and server-sent event streams.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/json.hpp>

#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

std::string ReadType(WsClient& ws, std::chrono::milliseconds t = 3000ms) {
  auto m = ws.Read(t);
  if (!m) return "";
  return std::string(json::parse(*m).at("type").as_string());
}

class Live : public ::testing::Test {
 protected:
  static void Routes(http::Router& r) {
    r.Add({"GET", "/api/test/stream", http::Auth::kSelf, "", [](http::Request&, Context& ctx) {
             return http::Response::Stream({.organization_id = ctx.OrgId(),
                                            .user_id = ctx.user().user_id,
                                            .initial_events = {R"({"type":"hello"})"},
                                            .format = {}});
           }});
  }
  TestService svc{{.extra_routes = Routes}};
  std::string org_a = svc.CreateOrganization("A");
  std::string org_b = svc.CreateOrganization("B");
  std::string a = svc.TokenFor(org_a, {"partner:create"}, "user-a");
  std::string b = svc.TokenFor(org_b, {"partner:create"}, "user-b");
};

TEST_F(Live, UnauthenticatedSocketIsClosedWith4401) {
  for (std::string target : {"/ws/messaging", "/ws/messaging?token=forged"}) {
    WsClient ws(svc.port(), target);
    EXPECT_FALSE(ws.Read(3000ms));
    EXPECT_EQ(ws.close_code(), 4401) << target;
  }
}

TEST_F(Live, EventsReachOnlyTheirOrganisationAndUser) {
  WsClient ws_a(svc.port(), "/ws/messaging?token=" + a);
  WsClient ws_b(svc.port(), "/ws/messaging?token=" + b);
  ASSERT_EQ(ReadType(ws_a), "ready");
  ASSERT_EQ(ReadType(ws_b), "ready");

  ws_a.Send(R"({"type":"ping"})");
  EXPECT_EQ(ReadType(ws_a), "pong");

  auto res = svc.client().PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "Nouveau"}}, svc.Auth(a));
  ASSERT_EQ(res.status, 201);
  auto m = ws_a.Read(3000ms);
  ASSERT_TRUE(m);
  auto event = json::parse(*m);
  EXPECT_EQ(event.at("type"), "partner_changed");
  EXPECT_EQ(event.at("id"), res.Json().at("id"));

  // A user-addressed event goes to that user only.
  std::string other_user = svc.TokenFor(org_a, {}, "user-a2");
  WsClient ws_a2(svc.port(), "/ws/messaging?token=" + other_user);
  ASSERT_EQ(ReadType(ws_a2), "ready");
  svc.app().hub().Publish({org_a, std::string("user-a"), {{"type", "direct"}}});
  EXPECT_EQ(ReadType(ws_a), "direct");
  EXPECT_EQ(ReadType(ws_a2, 500ms), "");
  EXPECT_EQ(ReadType(ws_b, 500ms), "");  // organisation B saw nothing
}

TEST_F(Live, EventStreamSendsInitialAndLiveEvents) {
  namespace net = boost::asio;
  net::io_context ioc;
  net::ip::tcp::socket s(ioc);
  s.connect({net::ip::make_address("127.0.0.1"), svc.port()});
  std::string req = "GET /api/test/stream HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + a + "\r\n\r\n";
  net::write(s, net::buffer(req));
  std::string got;
  auto read_until = [&](const std::string& needle) {
    std::array<char, 1024> buf;
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (got.find(needle) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (s.available() == 0) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      got.append(buf.data(), s.read_some(net::buffer(buf)));
    }
    return got.find(needle) != std::string::npos;
  };
  ASSERT_TRUE(read_until("data: {\"type\":\"hello\"}\n\n"));
  EXPECT_NE(got.find("Content-Type: text/event-stream"), std::string::npos);
  svc.app().hub().Publish({org_b, std::nullopt, {{"type", "not-for-a"}}});
  svc.app().hub().Publish({org_a, std::nullopt, {{"type", "for-a"}}});
  ASSERT_TRUE(read_until("for-a"));
  EXPECT_EQ(got.find("not-for-a"), std::string::npos);
}

TEST_F(Live, InstancesOnOnePostgresDatabaseShareEvents) {
  if (!svc.on_postgres()) GTEST_SKIP() << "needs PostgreSQL (HALOVARDE_TEST_DATABASE_URL)";
  TestService second{{.database_url = svc.database_url()}};
  std::string token = second.TokenFor(org_a, {}, "user-a");
  WsClient ws(second.port(), "/ws/messaging?token=" + token);
  ASSERT_EQ(ReadType(ws), "ready");
  auto res = svc.client().PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "Partagé"}}, svc.Auth(a));
  ASSERT_EQ(res.status, 201);
  EXPECT_EQ(ReadType(ws, 5000ms), "partner_changed");
}

}  // namespace
}  // namespace halovarde::testing
