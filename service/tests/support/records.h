// Small readers and record builders the service tests share: JSON members read leniently (a
// missing or mistyped member reads as empty / NaN, so the assertion names the wrong value) and
// the boat most tests start from.
#pragma once
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>
#include <string>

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

}  // namespace halovarde::testing
