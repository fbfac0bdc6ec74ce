// Sweeps over the whole route table of the real App, over real HTTP: a route added later is swept
// with no test written for it.
//  - tenant: a member of organisation B holding every permission, given organisation A's ids,
//    gets 404 and changes nothing; B's lists hold none of A's ids;
//  - access: every route declares who may call it; a member without the route's permission gets
//    403; a missing or forged token (alg none, altered payload, expired) gets 401;
//  - bad input: each declared field of every write, given an out-of-range number, a 1 MB text,
//    the wrong JSON type, control characters, or an unknown member beside it, gets a 4xx in the
//    error envelope and stores nothing; the valid body it was made from is then accepted.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <map>

#include "auth/jwt.h"
#include "core/crypto/encoding.h"
#include "sweeps/sweep_world.h"
#include "support/auth_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using Type = http::BodyField::Type;

bool IsWrite(const http::Route& r) { return r.method != "GET"; }

std::string Describe(const http::Route& r) { return r.method + " " + r.path; }

// Lists the tables whose rows differ.
std::string Changed(const std::map<std::string, std::size_t>& before, const std::map<std::string, std::size_t>& after) {
  std::string out;
  for (const auto& [table, digest] : after) {
    auto it = before.find(table);
    if (it == before.end() || it->second != digest) out += table + " ";
  }
  return out;
}

// The service the sweeps run against: no background jobs, so the only writes are the sweeps' own.
TestServiceOptions SweepOptions() {
  return {.adjust_settings = [](Settings& s) { s.job_workers = 0; }};
}

class RouteSweeps : public ::testing::Test {
 protected:
  TestService svc{SweepOptions()};
  SweepWorld world{svc};

  void SetUp() override { ASSERT_EQ(world.fixture_failures(), ""); }
};

TEST_F(RouteSweeps, AnotherOrganisationsIdsAnswer404AndChangeNothing) {
  std::vector<std::string> ids_of_a;
  for (const auto& [kind, id] : world.ids()) ids_of_a.push_back(id);
  int swept = 0;
  for (const auto& route : world.routes()) {
    if (route.auth == http::Auth::kPublic || route.shared) continue;
    if (PathParams(route.path).empty()) {
      if (IsWrite(route)) continue;
      // A list of B's never shows A's rows.
      auto res = world.Call("GET", route.path, "", world.token_b());
      for (const auto& id : ids_of_a)
        EXPECT_EQ(res.body.find(id), std::string::npos) << Describe(route) << " shows organisation A's " << id;
      continue;
    }
    std::string missing;
    auto target = FillPath(route.path, world.ids(), &missing);
    if (!target) {
      ADD_FAILURE() << Describe(route) << ": no fixture for the id kind \"" << missing
                    << "\"; add one to the fixtures of service/tests/sweeps/sweep_world.cpp";
      continue;
    }
    auto before = world.Checksum();
    auto res = world.Call(route.method, *target, IsWrite(route) ? json::serialize(world.ValidBody(route)) : "",
                          world.token_b());
    EXPECT_EQ(res.status, 404) << Describe(route) << " as organisation B: " << res.body.substr(0, 300);
    EXPECT_EQ(Changed(before, world.Checksum()), "") << Describe(route) << " changed organisation A's rows";
    ++swept;
  }
  EXPECT_GT(swept, 40);
}

TEST_F(RouteSweeps, AMemberWithoutTheRoutesPermissionIsRefused) {
  int swept = 0;
  for (const auto& route : world.routes()) {
    if (route.auth != http::Auth::kMember) continue;
    auto held = AllPermissions();
    for (const auto& code : route.permission.codes()) {
      EXPECT_TRUE(held.count(code)) << Describe(route) << " needs " << code << ", which the catalogue lacks";
      held.erase(code);
    }
    std::string token = svc.TokenFor(world.org_a(), held);
    auto target = FillPath(route.path, world.ids()).value_or(route.path);
    auto before = world.Checksum();
    auto res = world.Call(route.method, target, IsWrite(route) ? json::serialize(world.ValidBody(route)) : "", token);
    EXPECT_EQ(res.status, 403) << Describe(route) << ": " << res.body.substr(0, 300);
    EXPECT_TRUE(IsErrorEnvelope(res)) << Describe(route);
    if (IsWrite(route)) EXPECT_EQ(Changed(before, world.Checksum()), "") << Describe(route);
    ++swept;
  }
  EXPECT_GT(swept, 80);
}

// A text of every kind of bad value for a declared field; the unknown member is added beside.
std::vector<std::pair<std::string, json::value>> BadValues(const http::BodyField& f) {
  std::vector<std::pair<std::string, json::value>> out;
  auto number = [&] {
    out.emplace_back("1e308", 1e308);
    out.emplace_back("-1e308", -1e308);
    out.emplace_back("1e19", 1e19);
    out.emplace_back("\"NaN\"", "NaN");
  };
  auto text = [&] {
    out.emplace_back("a 1 MB text", json::string(std::string(1 << 20, 'a')));
    out.emplace_back("control characters", "essai\x01\x08\x1b[2J\x7f");
  };
  switch (f.type) {
    case Type::kInteger:
    case Type::kNumber:
      number();
      out.emplace_back("the wrong type", json::object{{"n", 1}});
      break;
    case Type::kText:
      text();
      out.emplace_back("the wrong type", 12345);
      break;
    case Type::kId:
      out.emplace_back("a 1 MB text", json::string(std::string(1 << 20, 'a')));
      out.emplace_back("the wrong type", 12345);
      break;
    case Type::kBoolean: out.emplace_back("the wrong type", "vrai"); break;
    case Type::kTimestamp:
    case Type::kDate:
      out.emplace_back("the wrong type", 12345);
      out.emplace_back("a 1 MB text", json::string(std::string(1 << 20, '1')));
      break;
    case Type::kArray: out.emplace_back("the wrong type", json::object{}); break;
    case Type::kObject: out.emplace_back("the wrong type", json::array{}); break;
    case Type::kAny: break;
  }
  return out;
}

// What a write needs of organisation A's records before its valid body can be accepted (an end
// needs a started voyage). A write whose valid body is refused for its record's state adds its
// preparation here.
const std::map<std::string, std::function<void(SweepWorld&)>>& Preparations() {
  static const auto start = [](SweepWorld& w) {
    auto res = w.Call("POST", "/api/voyages/" + w.ids().at("voyages") + "/start", "{}", w.token_a());
    ASSERT_EQ(res.status / 100, 2) << res.body;
  };
  static const std::map<std::string, std::function<void(SweepWorld&)>> kPreparations = {
      {"POST /api/voyages/{id}/end", start},
      {"POST /api/voyages/{id}/events", start},
      {"POST /api/voyages/{id}/crew-change", start},
      {"PATCH /api/voyages/{id}/events/{eventId}",
       [](SweepWorld& w) {
         start(w);
         auto res = w.Call("POST", "/api/voyages/" + w.ids().at("voyages") + "/events",
                           json::serialize(json::object{{"id", w.ids().at("events")}, {"eventType", "note"},
                                                        {"eventAt", "2026-01-01T00:00:00.000Z"}}),
                           w.token_a());
         ASSERT_EQ(res.status / 100, 2) << res.body;
       }},
  };
  return kPreparations;
}

TEST_F(RouteSweeps, BadInputIsRefusedInTheEnvelopeAndStoresNothing) {
  int swept = 0;
  for (const auto& route : world.routes()) {
    if (!IsWrite(route) || route.body.fields.empty() || route.auth == http::Auth::kPublic) continue;
    auto target = FillPath(route.path, world.ids());
    ASSERT_TRUE(target) << Describe(route);
    if (auto it = Preparations().find(Describe(route)); it != Preparations().end()) it->second(world);
    auto refused = [&](const json::object& body, const std::string& what) {
      auto before = world.Checksum();
      auto res = world.Call(route.method, *target, json::serialize(body), world.token_a());
      EXPECT_TRUE(res.status >= 400 && res.status < 500) << Describe(route) << " accepted " << what << ": " << res.status
                                                         << " " << res.body.substr(0, 300);
      EXPECT_TRUE(IsErrorEnvelope(res)) << Describe(route) << " with " << what << ": " << res.body.substr(0, 300);
      EXPECT_EQ(Changed(before, world.Checksum()), "") << Describe(route) << " stored " << what;
    };
    for (const auto& f : route.body.fields) {
      for (const auto& [what, bad] : BadValues(f)) {
        auto body = world.ValidBody(route);
        body[f.name] = bad;
        refused(body, f.name + " = " + what);
      }
    }
    if (!route.body.open) {
      auto body = world.ValidBody(route);
      body["zz_unknown_member"] = 1;
      refused(body, "an unknown member");
    }
    // What the bad bodies were made from is accepted: the bad value is what was refused.
    auto res = world.Call(route.method, *target, json::serialize(world.ValidBody(route)), world.token_a());
    EXPECT_TRUE(res.status >= 200 && res.status < 300)
        << Describe(route) << " refused the valid body built from its declaration: " << res.status << " "
        << res.body.substr(0, 300);
    world.Refresh();
    ASSERT_EQ(world.fixture_failures(), "");
    ++swept;
  }
  EXPECT_GT(swept, 15);
}

// ---- tokens: the real sign-in ----

std::string Part(const json::object& o) { return crypto::Base64UrlEncode(json::serialize(o)); }

TEST(RouteSweepsTokens, EveryNonPublicRouteRefusesAMissingOrForgedToken) {
  AuthService auth;
  auto owner = auth.AddMember("org_owner");
  std::string good = auth.SignIn(owner).access;
  ASSERT_FALSE(good.empty());
  auto first_dot = good.find('.'), second_dot = good.rfind('.');
  auto claims = json::parse(*crypto::Base64UrlDecode(good.substr(first_dot + 1, second_dot - first_dot - 1))).as_object();

  json::object altered = claims;
  altered["exp"] = claims.at("exp").to_number<std::int64_t>() + 3600;
  json::object expired = claims;
  expired["iat"] = auth::UnixSeconds() - 7200;
  expired["exp"] = auth::UnixSeconds() - 3600;
  const std::pair<std::string, std::string> forged[] = {
      {"no token", ""},
      {"alg none", Part({{"alg", "none"}, {"typ", "JWT"}}) + "." + Part(claims) + "."},
      {"an altered payload", good.substr(0, first_dot) + "." + Part(altered) + good.substr(second_dot)},
      {"an expired token", auth::SignJwt(expired, auth.svc().app().services().secrets.token_signing_key)},
  };
  ASSERT_EQ(auth.Me(good).status, 200);
  int swept = 0;
  for (const auto& route : auth.svc().app().router().routes()) {
    if (route.auth == http::Auth::kPublic) continue;
    // Parameters filled with a well-formed id: the token is checked before any look-up.
    std::string target = route.path;
    for (std::size_t open; (open = target.find('{')) != std::string::npos;)
      target.replace(open, target.find('}', open) - open + 1, "00000000-0000-4000-8000-000000000000");
    for (const auto& [what, token] : forged) {
      Headers h;
      if (!token.empty()) h = auth.Bearer(token);
      h.emplace_back("Content-Type", "application/json");
      auto res = auth.client().Send(route.method, target, route.method == "GET" ? "" : "{}", h);
      EXPECT_EQ(res.status, 401) << route.method << " " << route.path << " with " << what;
      EXPECT_TRUE(IsErrorEnvelope(res)) << route.method << " " << route.path;
    }
    ++swept;
  }
  EXPECT_GT(swept, 80);
}

}  // namespace
}  // namespace halovarde::testing
