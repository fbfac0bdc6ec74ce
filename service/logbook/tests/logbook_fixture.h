// The service with two organisations: in A a captain (with a real password, for signatures), a
// deckhand and a helmsman, and a boat; in B a member and a boat. Helpers to drive crew sessions,
// voyages and logbook days over HTTP.
#pragma once
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/crypto/password.h"
#include "core/db/database.h"
#include "org/permissions.h"
#include "org/users.h"
#include "support/records.h"
#include "support/test_service.h"

namespace halovarde::testing {

// Member initialisers build the whole world of a test before its body runs, in declaration order:
// service and client, organisations, users, then tokens naming those users, then boats made with
// those tokens. GoogleTest constructs the fixture anew for each test, so counters and ids start
// afresh. Users are written straight to the database, while the session and logbook helpers send
// HTTP requests, as the captain of the first organisation unless a helper is passed other headers.
// Some helpers return the raw result for refusals to be checked; others check the status
// themselves and return parsed JSON.
inline constexpr const char* kCaptainPassword = "Correct-Horse-Battery-42";

// Every permission of the catalogue.
inline std::set<std::string> EveryRight() {
  std::set<std::string> out;
  for (const auto& p : org::PermissionCatalogue()) out.insert(p.code);
  return out;
}

class LogbookTest : public ::testing::Test {
 private:
  // Must stay declared ahead of the users below: their initialisers call AddUser, which may
  // increment it, and members are initialised in declaration order.
  int users_ = 0;

 protected:
  TestService svc;
  HttpClient c = svc.client();
  std::string org_a = svc.CreateOrganization("Armement A");
  std::string org_b = svc.CreateOrganization("Armement B");
  std::string captain = AddUser(org_a, "capitaine", "Yannick", "Le Goff", kCaptainPassword);
  std::string deckhand = AddUser(org_a, "matelot", "Lucas", "Moreau");
  std::string helmsman = AddUser(org_a, "timonier", "Karim", "Benali");
  std::string outsider = AddUser(org_b, "capitaine", "Autre", "Capitaine");
  // Both tokens carry the full catalogue, so a refusal met with them comes from a rule other than
  // a lacking permission.
  std::string a = svc.TokenFor(org_a, EveryRight(), captain, "capitaine");
  std::string b = svc.TokenFor(org_b, EveryRight(), outsider, "capitaine");
  std::string boat = CreateTestBoat(c, svc.Auth(a), "Le Vaillant");
  std::string boat_b = CreateTestBoat(c, svc.Auth(b), "L'Autre");

  Headers A() const { return svc.Auth(a); }

  // An empty password makes a user who cannot log in, with neither email nor hash. With one, the
  // counter keeps emails distinct even for equal first names: the first such user gets a local
  // part ending in ".1".
  std::string AddUser(const std::string& org, const std::string& role, const std::string& first, const std::string& last,
                      const std::string& password = "") {
    auto conn = svc.app().database().Acquire();
    db::Transaction tx(*conn, true);
    org::NewUser u{.organization_id = org, .first_name = first, .last_name = last, .role = role, .can_login = !password.empty()};
    if (!password.empty()) {
      u.email = first + "." + std::to_string(++users_) + "@exemple.test";
      u.password_hash = crypto::HashPassword(password);
    }
    auto id = org::CreateUser(*conn, u);
    tx.Commit();
    return id;
  }

  // ---- crew sessions ----
  std::string CrewPath(const std::string& rest = "", const std::string& boat_id = "") const {
    return "/api/boats/" + (boat_id.empty() ? boat : boat_id) + "/crew-session" + rest;
  }
  // Fields of extra are written last, so they add to the body or replace the two default ones; the
  // tests use this to set started_at.
  HttpResult OpenCrew(const std::vector<std::string>& members, const std::string& captain_id, boost::json::object extra = {},
                      const Headers& headers = {}) {
    boost::json::array ids;
    for (const auto& m : members) ids.push_back(boost::json::string(m));
    boost::json::object body{{"member_user_ids", ids}, {"captain_user_id", captain_id}};
    for (const auto& [k, v] : extra) body[k] = v;
    return c.PostJson(CrewPath(), body, headers.empty() ? A() : headers);
  }
  HttpResult CloseCrew(boost::json::object body = {}) { return c.PostJson(CrewPath("/close"), body, A()); }
  // A status other than 200 marks the test failed but does not stop it: the caller gets an empty
  // object, on which at("data") then throws.
  boost::json::object GetJson(const std::string& target, const Headers& headers = {}) {
    auto res = c.Get(target, headers.empty() ? A() : headers);
    EXPECT_EQ(res.status, 200) << target << ": " << res.body;
    return res.status == 200 ? res.Json().as_object() : boost::json::object{};
  }
  boost::json::array History() { return GetJson(CrewPath("/history")).at("data").as_array(); }

  // ---- logbook ----
  std::string DaysPath(const std::string& boat_id = "") const {
    return "/api/boats/" + (boat_id.empty() ? boat : boat_id) + "/logbook-regulatory";
  }
  // The logbook days from `from` to `to`, keyed by date.
  std::map<std::string, boost::json::object> Days(const std::string& from, const std::string& to) {
    // A date without a logbook day has no key here. Indexing the map with it inserts an empty
    // object, so the next at() throws.
    auto body = GetJson(DaysPath() + "?from=" + from + "&to=" + to);
    std::map<std::string, boost::json::object> out;
    for (const auto& d : body.at("data").as_array()) out[Str(d.at("entry_date"))] = d.as_object();
    return out;
  }
  boost::json::object RecordDay(const std::string& date, const std::string& mode = "A1") {
    auto res = c.PostJson(DaysPath() + "/" + date, {{"operating_mode", mode}}, A());
    // Both statuses pass because tests also call this on a day that already exists, to change its
    // mode.
    EXPECT_TRUE(res.status == 200 || res.status == 201) << res.body;
    return res.Json().as_object();
  }
  HttpResult AddCrew(const std::string& day_id, const std::string& user, boost::json::array periods,
                     const std::string& function = "matelot") {
    return c.PostJson("/api/logbook-entries/" + day_id + "/crew",
                      {{"user_id", user}, {"crew_function", function}, {"work_periods", periods}}, A());
  }
  static boost::json::array Periods(std::initializer_list<std::pair<int, int>> ranges) {
    boost::json::array out;
    // Bounds are minutes since midnight, so {360, 720} is 06:00 to 12:00. Nothing is checked,
    // which lets tests build reversed or overlapping ranges.
    for (auto [from, to] : ranges) out.push_back({{"from_min", from}, {"to_min", to}});
    return out;
  }
  HttpResult Sign(const std::string& day_id, const std::string& password, const Headers& headers = {}) {
    return c.PostJson("/api/logbook-entries/" + day_id + "/sign", {{"password", password}},
                      headers.empty() ? A() : headers);
  }
  static std::string ErrorCode(const HttpResult& res) {
    if (res.body.empty()) return "";
    auto v = res.Json();
    return v.is_object() && v.as_object().contains("error") ? Str(v.at("error").at("code")) : "";
  }
  static const boost::json::object* CrewOf(const boost::json::object& day, const std::string& user) {
    // The result points into the day passed in, so it must not outlive it; null means the user has
    // no line that day.
    for (const auto& m : day.at("crew").as_array())
      if (Str(m.at("user_id")) == user) return &m.as_object();
    return nullptr;
  }
};

}  // namespace halovarde::testing
