// The live channel follows the session of the token it was opened with: once the session ends
// (sign-out, a re-used refresh token, a password changed, the member disabled, the organisation
// suspended) the socket is closed with 4401; other sessions' sockets stay open.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "org/organizations.h"
#include "support/auth_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

// Whether the socket is still served: a ping is answered.
bool StillOpen(WsClient& ws) {
  ws.Send(R"({"type":"ping"})");
  return NextType(ws) == "pong";
}

struct Ending {
  const char* name;
  std::function<void(AuthService&, const Member&, const Tokens&)> end;
};

const std::vector<Ending>& Endings() {
  static const std::vector<Ending> endings = {
      {"sign-out",
       [](AuthService& a, const Member&, const Tokens& t) {
         EXPECT_EQ(a.client().PostJson("/api/auth/logout", json::object{}, {{"X-Refresh-Token", t.refresh}}).status, 204);
       }},
      {"refresh-token reuse",
       [](AuthService& a, const Member&, const Tokens& t) {
         std::string next(a.Refresh(t.refresh).Json().at("refreshToken").as_string());
         EXPECT_EQ(a.Refresh(next).status, 200);
         EXPECT_EQ(a.Refresh(t.refresh).status, 401);  // the successor served: a copy
       }},
      {"password change",
       [](AuthService& a, const Member& m, const Tokens&) {
         a.client().PostJson("/api/public/password-reset-requests", {{"email", m.email}});
         std::string link = a.mail().LastToken("/reset-password/");
         auto done = a.client().PostJson("/api/public/user-password-resets/" + link + "/accept",
                                         {{"password", "un-tout-nouveau-mot-de-passe-2025"}});
         EXPECT_EQ(done.status, 200) << done.body;
       }},
      {"deactivation",
       [](AuthService& a, const Member& m, const Tokens&) {
         a.WithDb([&](db::Connection& c) { c.Query("UPDATE users SET status = 'disabled' WHERE id = ?", {m.id}); });
       }},
      {"suspension",
       [](AuthService& a, const Member&, const Tokens&) {
         a.WithDb([&](db::Connection& c) { org::SetSuspended(c, a.org(), true); });
       }},
  };
  return endings;
}

TEST(LiveSession, TheSocketClosesWith4401WhenItsSessionEnds) {
  // The periodic check is short here, for the endings no route signals yet (a member disabled or
  // an organisation suspended straight in the database).
  AuthService a({}, [](Settings& s) { s.live_session_recheck = 200ms; });
  for (const auto& ending : Endings()) {
    SCOPED_TRACE(ending.name);
    Member m = a.AddMember("org_admin");
    Tokens t = a.SignIn(m);
    WsClient ws(a.svc().port(), "/ws/messaging?token=" + t.access);
    ASSERT_EQ(NextType(ws), "ready");
    ending.end(a, m, t);
    // A bounded wait so the test never hangs; the close comes as soon as the check runs.
    while (auto message = ws.Read(10s)) EXPECT_NE(json::parse(*message).at("type"), "ready");
    EXPECT_EQ(ws.close_code(), 4401);
    a.WithDb([&](db::Connection& c) { org::SetSuspended(c, a.org(), false); });
  }
}

// The signal of an ended session reaches the sockets at once, without waiting for the periodic
// check (an hour here), and only the ended session's socket closes.
TEST(LiveSession, SignalledEndingsCloseOnlyTheEndedSessionsSocket) {
  AuthService a({}, [](Settings& s) { s.live_session_recheck = std::chrono::hours(1); });
  for (const auto& ending : Endings()) {
    std::string name = ending.name;
    if (name == "deactivation" || name == "suspension") continue;
    SCOPED_TRACE(name);
    Member m = a.AddMember("org_admin");
    Member colleague = a.AddMember("org_admin");
    Tokens t = a.SignIn(m);
    WsClient ended(a.svc().port(), "/ws/messaging?token=" + t.access);
    WsClient kept(a.svc().port(), "/ws/messaging?token=" + a.SignIn(colleague).access);
    ASSERT_EQ(NextType(ended), "ready");
    ASSERT_EQ(NextType(kept), "ready");
    ending.end(a, m, t);
    while (ended.Read(10s)) {
    }
    EXPECT_EQ(ended.close_code(), 4401);
    EXPECT_TRUE(StillOpen(kept));
  }
  // Another session of the same member keeps its socket when one session signs out.
  Member m = a.AddMember("org_admin");
  Tokens one = a.SignIn(m), two = a.SignIn(m);
  WsClient first(a.svc().port(), "/ws/messaging?token=" + one.access);
  WsClient second(a.svc().port(), "/ws/messaging?token=" + two.access);
  ASSERT_EQ(NextType(first), "ready");
  ASSERT_EQ(NextType(second), "ready");
  a.client().PostJson("/api/auth/logout", json::object{}, {{"X-Refresh-Token", one.refresh}});
  while (first.Read(10s)) {
  }
  EXPECT_EQ(first.close_code(), 4401);
  EXPECT_TRUE(StillOpen(second));
}

}  // namespace
}  // namespace halovarde::testing
