// A service with two organisations whose callers hold every voyage and fleet right, a boat with
// two engines in organisation A, and helpers to create voyages and drive them.
#pragma once
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <cmath>
#include <thread>

#include "support/records.h"
#include "support/test_service.h"

namespace halovarde::testing {

// Gives each test a service of its own, reached over HTTP, with two organisations, a token for
// each and a first boat, so that tests neither share rows nor depend on their order. The helpers
// post JSON, check that creation succeeded and hand back the id or the object, while Action
// returns the raw answer because many tests expect a refusal. Both tokens hold this same set of
// rights, so when organisation B is turned away the cause is the tenancy and not a missing
// permission.
inline const std::set<std::string> kVoyageRights = {
    "voyage:view", "voyage:create", "voyage:update", "voyage:start", "voyage:end", "voyage:cancel",
    "voyage_planned_lock:manage", "boat:view", "boat:create", "boat:update"};


// Members are initialised in the order they are declared, and each needs the ones above it: the
// client and the organisations need svc, the tokens need the organisations, and boat is created
// through c with token a. Reordering them would use members not yet built.
class VoyageTest : public ::testing::Test {
 protected:
  TestService svc;
  HttpClient c = svc.client();
  std::string org_a = svc.CreateOrganization("Armement A");
  std::string org_b = svc.CreateOrganization("Armement B");
  std::string a = svc.TokenFor(org_a, kVoyageRights);
  std::string b = svc.TokenFor(org_b, kVoyageRights);
  std::string boat = CreateBoat(a, "Le Valeureux");
  int counter_ = 0;

  Headers A() const { return svc.Auth(a); }
  Headers B() const { return svc.Auth(b); }

  boost::json::object Created(const HttpResult& res) { return CreatedObject(res); }
  std::string CreateBoat(const std::string& token, const std::string& name) {
    return CreateTestBoat(c, svc.Auth(token), name);
  }
  std::string CreateEngine(const std::string& boat_id, const std::string& label, bool main, double hours) {
    boost::json::object body = {{"label", label}, {"is_main", main}};
    if (hours >= 0) body["initial_hours"] = hours;
    auto res = c.PostJson("/api/boats/" + boat_id + "/engines", body, A());
    return Str(Created(res)["id"]);
  }
  // `hours` < 0: no initial reading.
  // A planned voyage of `boat_id` (the fixture's boat by default); `extra` overrides the body.
  boost::json::object CreateVoyage(boost::json::object extra = {}, const std::string& boat_id = "") {
    // The counter keeps references distinct within a test, since a second voyage with the same
    // reference is refused.
    boost::json::object body = {{"boatId", boat_id.empty() ? boat : boat_id},
                                {"reference", "V-TEST-" + std::to_string(++counter_)},
                                {"kind", "voyage"},
                                {"departurePort", "Gennevilliers"},
                                {"arrivalPort", "Rouen"}};
    // Assigned after the defaults, so a key in `extra` replaces the default; a null is sent as
    // null, not left out.
    for (const auto& [k, v] : extra) body[k] = v;
    return Created(c.PostJson("/api/voyages", body, A()));
  }
  std::string NewVoyage(boost::json::object extra = {}) { return Str(CreateVoyage(std::move(extra))["id"]); }
  boost::json::object GetVoyage(const std::string& id) {
    auto res = c.Get("/api/voyages/" + id, A());
    // EXPECT, because ASSERT cannot return from a function that yields a value. On failure the
    // caller gets an empty object, and its next at() throws.
    EXPECT_EQ(res.status, 200) << res.body;
    return res.status == 200 ? res.Json().as_object() : boost::json::object{};
  }
  HttpResult Action(const std::string& id, const std::string& action, boost::json::object body = {},
                    const std::string& token = "") {
    return c.PostJson("/api/voyages/" + id + "/" + action, body, svc.Auth(token.empty() ? a : token));
  }
  // Waits for the background itinerary to settle (status other than "pending").
  boost::json::object WaitItinerary(const std::string& id) { return testing::WaitItinerary(c, A(), id); }
  static std::string ErrorCode(const HttpResult& res) {
    // A 204 has no body to parse, so it gives "", as does an answer without an error; tables can
    // thus use "" for success.
    if (res.body.empty()) return "";
    auto v = res.Json();
    return v.is_object() && v.as_object().contains("error") ? Str(v.at("error").at("code")) : "";
  }
};

}  // namespace halovarde::testing
