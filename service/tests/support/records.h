// Small readers and record builders the service tests share: JSON members read leniently (a
// missing or mistyped member reads as empty / NaN, so the assertion names the wrong value) and
// the boat most tests start from.
#pragma once
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "support/http_client.h"

namespace halovarde::testing {

inline std::string Str(const boost::json::value& v) { return v.is_string() ? std::string(v.as_string()) : std::string(); }
inline double Num(const boost::json::value& v) { return v.is_number() ? v.to_number<double>() : std::nan(""); }

// The answer's object when it is a 201; fails the test (and answers {}) otherwise.
inline boost::json::object CreatedObject(const HttpResult& res) {
  EXPECT_EQ(res.status, 201) << res.body;
  return res.status == 201 ? res.Json().as_object() : boost::json::object{};
}

// An 85 m motor vessel with the dimensions the route planner needs; answers its id.
inline std::string CreateTestBoat(const HttpClient& c, const Headers& auth, const std::string& name) {
  auto res = c.PostJson("/api/boats",
                        {{"name", name}, {"length_overall", 85.0}, {"beam_overall", 9.5}, {"draft_max", 2.6},
                         {"height_above_keel_cm", 650}},
                        auth);
  return Str(CreatedObject(res)["id"]);
}

// Waits for a voyage's background itinerary to settle (status other than "pending") and answers
// its planned locks; fails the test when it does not within ten seconds.
inline boost::json::object WaitItinerary(const HttpClient& c, const Headers& auth, const std::string& voyage_id) {
  for (int i = 0; i < 200; ++i) {
    auto res = c.Get("/api/voyages/" + voyage_id + "/planned-locks", auth);
    if (res.status != 200) break;
    auto body = res.Json().as_object();
    if (Str(body.at("itinerary").at("status")) != "pending") return body;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "itinerary of " << voyage_id << " still pending";
  return {};
}

}  // namespace halovarde::testing
