// A service with two organisations and callers holding every fleet permission, plus helpers to
// create boats and engines. Each test's service starts with no fleet provider plugged in; a test
// plugs its fakes into svc.app().ports().fleet.
#pragma once
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>

#include "fleet/providers.h"
#include "support/test_service.h"

namespace halovarde::testing {

inline const std::set<std::string> kFleetRights = {"boat:view",      "boat:create",      "boat:update",
                                                   "boat:delete",    "fuel:create",      "fuel:update",
                                                   "fuel:delete",    "inventory:create", "inventory:update",
                                                   "inventory:delete"};

// The text of a JSON string value ("" for anything else), to compare with std::string.
inline std::string Str(const boost::json::value& v) { return v.is_string() ? std::string(v.as_string()) : std::string(); }

// A JSON number as a double (answers carry 600.0 and 600 alike); NaN for anything else.
inline double Num(const boost::json::value& v) { return v.is_number() ? v.to_number<double>() : std::nan(""); }

class FleetTest : public ::testing::Test {
 protected:
  TestService svc;
  HttpClient c = svc.client();
  std::string org_a = svc.CreateOrganization("Armement A");
  std::string org_b = svc.CreateOrganization("Armement B");
  std::string a = svc.TokenFor(org_a, kFleetRights);
  std::string b = svc.TokenFor(org_b, kFleetRights);

  Headers A() const { return svc.Auth(a); }
  Headers B() const { return svc.Auth(b); }

  // Posts and expects 201; returns the answer.
  boost::json::object Post(const std::string& path, const boost::json::object& body, const std::string& token = "") {
    auto res = c.PostJson(path, body, svc.Auth(token.empty() ? a : token));
    EXPECT_EQ(res.status, 201) << path << ": " << res.body;
    if (res.status != 201) return {};
    return res.Json().as_object();
  }
  std::string CreateBoat(boost::json::object body, const std::string& token = "") {
    if (!body.contains("name")) body["name"] = "Bateau";
    auto boat = Post("/api/boats", body, token);
    return boat.contains("id") ? std::string(boat.at("id").as_string()) : std::string();
  }
  std::string CreateEngine(const std::string& boat, boost::json::object body) {
    auto engine = Post("/api/boats/" + boat + "/engines", body);
    return engine.contains("id") ? std::string(engine.at("id").as_string()) : std::string();
  }
  boost::json::value GetJson(const std::string& path, const std::string& token = "") {
    auto res = c.Get(path, svc.Auth(token.empty() ? a : token));
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.status == 200 ? res.Json() : boost::json::value();
  }
  // A multipart/form-data upload of one `file` part (plus text fields).
  HttpResult Upload(const std::string& path, const std::string& filename, const std::string& bytes,
                    const std::vector<std::pair<std::string, std::string>>& fields = {}, const std::string& token = "") {
    std::string body;
    for (const auto& [name, value] : fields)
      body += "--B0undary\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += "--B0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--B0undary--\r\n";
    Headers h = svc.Auth(token.empty() ? a : token);
    h.emplace_back("Content-Type", "multipart/form-data; boundary=B0undary");
    return c.Send("POST", path, body, h);
  }
  int Delete(const std::string& path, const std::string& token = "") {
    return c.Send("DELETE", path, "", svc.Auth(token.empty() ? a : token)).status;
  }
};

}  // namespace halovarde::testing
