// The live channel (WebSocket /ws/messaging) and server-sent event streams.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/json.hpp>

#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

// Checks who receives live events, over WebSocket and over an event stream. The fixture runs one
// service with two organisations and a token for a user in each. Tests cause events by creating a
// partner over HTTP or by publishing straight to the hub, then read what each client got. Clients
// first wait for their "ready" or "hello" message, so that they are listening before the event
// goes out. That an event did not arrive is shown by a short timeout, or by a later ping whose
// pong comes first.
class Live : public ::testing::Test {
 protected:
  // Binds the stream to the organisation and user of the caller's token, so the request itself
  // cannot choose whose events it gets.
  static void Routes(http::Router& r) {
    r.Add({"GET", "/api/test/stream", http::Auth::kSelf, "", [](http::Request&, Context& ctx) {
             return http::Response::Stream({.organization_id = ctx.OrgId(),
                                            .user_id = ctx.user().user_id,
                                            .initial_events = {R"({"type":"hello"})"},
                                            .format = {}});
           }});
  }
  // Members are initialised in the order they are declared: the organisations need svc, and the
  // tokens need the organisations. Reordering these lines would break the fixture.
  TestService svc{{.extra_routes = Routes}};
  std::string org_a = svc.CreateOrganization("A");
  std::string org_b = svc.CreateOrganization("B");
  std::string a = svc.TokenFor(org_a, {"partner:view", "partner:create"}, "user-a");
  std::string b = svc.TokenFor(org_b, {"partner:view", "partner:create"}, "user-b");
};

TEST_F(Live, UnauthenticatedSocketIsClosedWith4401) {
  for (std::string target : {"/ws/messaging", "/ws/messaging?token=forged"}) {
    WsClient ws(svc.port(), target);
    // The upgrade succeeds and the socket is closed afterwards, which is how the client gets a
    // close code to read. A refused upgrade makes the WsClient constructor throw instead.
    EXPECT_FALSE(ws.Read(3000ms));
    EXPECT_EQ(ws.close_code(), 4401) << target;
  }
}

TEST_F(Live, EventsReachOnlyTheirOrganisationAndUser) {
  WsClient ws_a(svc.port(), "/ws/messaging?token=" + a);
  WsClient ws_b(svc.port(), "/ws/messaging?token=" + b);
  ASSERT_EQ(NextType(ws_a), "ready");
  ASSERT_EQ(NextType(ws_b), "ready");

  ws_a.Send(R"({"type":"ping"})");
  EXPECT_EQ(NextType(ws_a), "pong");

  auto res = svc.client().PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "Nouveau"}}, svc.Auth(a));
  ASSERT_EQ(res.status, 201);
  // Reads the whole message, since NextType would give only its type and the id is needed below.
  auto m = ws_a.Read(3000ms);
  ASSERT_TRUE(m);
  auto event = json::parse(*m);
  EXPECT_EQ(event.at("type"), "partner_changed");
  EXPECT_EQ(event.at("id"), res.Json().at("id"));

  // A user-addressed event goes to that user only.
  std::string other_user = svc.TokenFor(org_a, {}, "user-a2");
  WsClient ws_a2(svc.port(), "/ws/messaging?token=" + other_user);
  ASSERT_EQ(NextType(ws_a2), "ready");
  // The fields are organisation, user and payload. No permission is set, so only the user address
  // can keep this event from user-a2, who holds none.
  svc.app().hub().Publish({org_a, std::string("user-a"), {{"type", "direct"}}});
  EXPECT_EQ(NextType(ws_a), "direct");
  EXPECT_EQ(NextType(ws_a2, 500ms), "");
  // This is the first read on ws_b since "ready", so the silence covers the partner event as well
  // as the direct one.
  EXPECT_EQ(NextType(ws_b, 500ms), "");  // organisation B saw nothing
}

// An event reaches only the members allowed to see what it is about.
TEST_F(Live, EventsAreFilteredByTheMembersPermissions) {
  WsClient viewer(svc.port(), "/ws/messaging?token=" + svc.TokenFor(org_a, {"partner:view"}));
  WsClient blind(svc.port(), "/ws/messaging?token=" + svc.TokenFor(org_a, {"boat:view"}));
  ASSERT_EQ(NextType(viewer), "ready");
  ASSERT_EQ(NextType(blind), "ready");
  auto res = svc.client().PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "Filtré"}}, svc.Auth(a));
  ASSERT_EQ(res.status, 201);
  // The viewer's copy shows that the event did go out, which gives the blind client's silence a
  // meaning.
  EXPECT_EQ(NextType(viewer), "partner_changed");
  // The answer to a ping sent after the write comes first: the event was not sent.
  blind.Send(R"({"type":"ping"})");
  EXPECT_EQ(NextType(blind), "pong");
  // The roles are swapped: the fourth field demands boat:view, which only the blind client holds.
  // A null user addresses the whole organisation.
  svc.app().hub().Publish({org_a, std::nullopt, {{"type", "boat_changed"}}, "boat:view"});
  EXPECT_EQ(NextType(blind), "boat_changed");
  viewer.Send(R"({"type":"ping"})");
  EXPECT_EQ(NextType(viewer), "pong");
  // The signal of ended sessions is never sent to a client.
  svc.app().hub().Publish(live::SessionsChanged(org_a));
  viewer.Send(R"({"type":"ping"})");
  EXPECT_EQ(NextType(viewer), "pong");
}

// A page of a foreign origin gets no socket; the desktop host, a configured origin, the service's
// own pages and clients that are no page (no Origin) do.
TEST_F(Live, TheUpgradeIsRefusedToAForeignOrigin) {
  // The token is valid, so the origin alone decides the outcome.
  std::string target = "/ws/messaging?token=" + a;
  for (std::string foreign : {"https://evil.example", "null", "halovarde://other"})
    EXPECT_THROW(WsClient(svc.port(), target, {{"Origin", foreign}}), std::exception) << foreign;
  // The service's own origin includes its port, known only once it runs. The empty string stands
  // for a request without an Origin header.
  for (std::string allowed : {std::string("halovarde://app"), std::string("http://localhost:3001"),
                              "http://127.0.0.1:" + std::to_string(svc.port()), std::string()}) {
    Headers h;
    if (!allowed.empty()) h.emplace_back("Origin", allowed);
    WsClient ws(svc.port(), target, h);
    EXPECT_EQ(NextType(ws), "ready") << allowed;
  }
}

TEST_F(Live, EventStreamSendsInitialAndLiveEvents) {
  namespace net = boost::asio;
  net::io_context ioc;
  net::ip::tcp::socket s(ioc);
  // A plain socket is used because the response stays open, so there is no complete body to wait
  // for.
  s.connect({net::ip::make_address("127.0.0.1"), svc.port()});
  std::string req = "GET /api/test/stream HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + a + "\r\n\r\n";
  net::write(s, net::buffer(req));
  std::string got;
  // Text accumulates in got across calls, so later checks can search everything received so far,
  // headers included.
  auto read_until = [&](const std::string& needle) {
    std::array<char, 1024> buf;
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (got.find(needle) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      // read_some would block on a quiet stream and the deadline would never be checked, so the
      // loop polls every 10 ms until bytes are there.
      if (s.available() == 0) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      got.append(buf.data(), s.read_some(net::buffer(buf)));
    }
    return got.find(needle) != std::string::npos;
  };
  // An event is one "data: " line followed by an empty line.
  ASSERT_TRUE(read_until("data: {\"type\":\"hello\"}\n\n"));
  EXPECT_NE(got.find("Content-Type: text/event-stream"), std::string::npos);
  svc.app().hub().Publish({org_b, std::nullopt, {{"type", "not-for-a"}}});
  svc.app().hub().Publish({org_a, std::nullopt, {{"type", "for-a"}}});
  ASSERT_TRUE(read_until("for-a"));
  // "not-for-a" contains "for-a", so a leaked event would satisfy the wait above and then be
  // caught here.
  EXPECT_EQ(got.find("not-for-a"), std::string::npos);
}

TEST_F(Live, InstancesOnOnePostgresDatabaseShareEvents) {
  if (!svc.on_postgres()) GTEST_SKIP() << "needs PostgreSQL (HALOVARDE_TEST_DATABASE_URL)";
  // The second instance opens the same database, so it already knows org_a, created through the
  // first.
  TestService second{{.database_url = svc.database_url()}};
  std::string token = second.TokenFor(org_a, {"partner:view"}, "user-a");
  WsClient ws(second.port(), "/ws/messaging?token=" + token);
  ASSERT_EQ(NextType(ws), "ready");
  // The write goes through the first instance while the socket listens on the second, so the event
  // has to cross between them.
  auto res = svc.client().PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "Partagé"}}, svc.Auth(a));
  ASSERT_EQ(res.status, 201);
  EXPECT_EQ(NextType(ws, 5000ms), "partner_changed");
}

}  // namespace
}  // namespace halovarde::testing
