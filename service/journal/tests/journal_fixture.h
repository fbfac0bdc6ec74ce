// A service with two organisations whose callers hold every voyage, journal and fleet right, a
// boat in each, and helpers to create voyages, drive them and write their journal.
#pragma once
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>

#include "journal/providers.h"
#include "support/records.h"
#include "support/test_service.h"

namespace halovarde::testing {

// Both organisations' tokens carry this same set, so a 404 given to organisation B's caller comes
// from the voyage's owner and not from a missing right. Tests of a narrower or wider caller build
// their own set.
inline const std::set<std::string> kJournalRights = {
    "voyage:view", "voyage:create", "voyage:update", "voyage:start", "voyage:end", "voyage:cancel",
    "voyage_event:create", "voyage_planned_lock:manage", "boat:view", "boat:create", "boat:update"};


// Members are initialised in declaration order, and each initialiser uses the ones above it: the
// service, its client, the organisations, their tokens, then the boats. Moving a member up would
// make it read one not yet built.
class JournalTest : public ::testing::Test {
 protected:
  // A derived fixture passes its options here because the service is built before the derived
  // constructor's body runs.
  explicit JournalTest(TestServiceOptions options = {}) : svc(std::move(options)) {}
  TestService svc;
  HttpClient c = svc.client();
  std::string org_a = svc.CreateOrganization("Armement A");
  std::string org_b = svc.CreateOrganization("Armement B");
  std::string a = svc.TokenFor(org_a, kJournalRights);
  std::string b = svc.TokenFor(org_b, kJournalRights);
  std::string boat = CreateBoat(a, "Le Valeureux");
  std::string boat_b = CreateBoat(b, "L'Autre");
  // Initialised last, so no member initialiser above may call NewVoyage, which increments it.
  int counter_ = 0;

  Headers A() const { return svc.Auth(a); }
  Headers B() const { return svc.Auth(b); }

  boost::json::object Created(const HttpResult& res) { return CreatedObject(res); }
  std::string CreateBoat(const std::string& token, const std::string& name) {
    return CreateTestBoat(c, svc.Auth(token), name);
  }
  // Posts as organisation A whatever the boat; unlike CreateBoat it takes no token.
  std::string CreateEngine(const std::string& boat_id, const std::string& label, bool main, double hours) {
    auto res = c.PostJson("/api/boats/" + boat_id + "/engines",
                          {{"label", label}, {"is_main", main}, {"initial_hours", hours}}, A());
    return Str(Created(res)["id"]);
  }
  // A planned voyage of organisation A's boat (or `token`'s `boat_id`); `extra` overrides the body.
  std::string NewVoyage(boost::json::object extra = {}, const std::string& token = "", const std::string& boat_id = "") {
    // The boat does not follow the token: a caller passing organisation B's token must also pass
    // boat_b.
    boost::json::object body = {{"boatId", boat_id.empty() ? boat : boat_id},
                                {"reference", "V-J-" + std::to_string(++counter_)},
                                {"kind", "voyage"},
                                {"departurePort", "Gennevilliers"},
                                {"arrivalPort", "Rouen"}};
    // Assignment replaces a default or adds a new member: arrivalPort would replace "Rouen", while
    // cargoType is added.
    for (const auto& [k, v] : extra) body[k] = v;
    return Str(Created(c.PostJson("/api/voyages", body, svc.Auth(token.empty() ? a : token)))["id"]);
  }
  // Returns the raw result without checking it, so tests can assert refusals as well as successes.
  HttpResult Action(const std::string& id, const std::string& action, boost::json::object body = {},
                    const std::string& token = "") {
    return c.PostJson("/api/voyages/" + id + "/" + action, body, svc.Auth(token.empty() ? a : token));
  }
  // A voyage of organisation A started at `at` (now when empty).
  std::string RunningVoyage(const std::string& at = "", const std::string& boat_id = "") {
    std::string id = NewVoyage({}, "", boat_id);
    boost::json::object body;
    if (!at.empty()) body["actualAt"] = at;
    // EXPECT rather than ASSERT, since ASSERT's bare return does not compile in a function
    // returning a string. After a failed start the test goes on with a voyage that is not running.
    EXPECT_EQ(Action(id, "start", body).status, 204);
    return id;
  }
  boost::json::object Get(const std::string& target, const std::string& token = "") {
    auto res = c.Get(target, svc.Auth(token.empty() ? a : token));
    EXPECT_EQ(res.status, 200) << target << ": " << res.body;
    // A failure yields an empty object, so a later at() on it throws, while a polling caller can
    // test empty() and stop.
    return res.status == 200 && res.Json().is_object() ? res.Json().as_object() : boost::json::object{};
  }
  static std::string ErrorCode(const HttpResult& res) {
    // An empty body is not valid JSON, so it is answered before parsing.
    if (res.body.empty()) return "";
    auto v = res.Json();
    return v.is_object() && v.as_object().contains("error") ? Str(v.at("error").at("code")) : "";
  }
};

}  // namespace halovarde::testing
