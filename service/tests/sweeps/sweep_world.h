// What the sweeps over the route table stand on: the real App's routes, two organisations, and
// organisation A's records, one per id kind, made through the API. An id kind is the literal
// path segment before an `{id}` ("/api/boats/{id}/photos/{photoId}": boats, photos).
//
// A subsystem that brings a route with a new id kind adds its fixture to kFixtures in
// sweep_world.cpp; until then the sweeps fail and name the missing kind.
#pragma once
#include <boost/json/object.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/test_service.h"

namespace halovarde::testing {

// One path parameter of a pattern with the id kind that fills it. Parameters that follow one
// another without a literal between them share the kind (and split its value on '/').
struct PathParam {
  std::string name, kind;
  int index = 0;  // position inside the run of parameters of its kind
};
std::vector<PathParam> PathParams(const std::string& pattern);

// A target for `pattern` whose parameters come from `ids` (kind → value); nothing when a kind
// is missing, with the kind in `missing`.
std::optional<std::string> FillPath(const std::string& pattern, const std::map<std::string, std::string>& ids,
                                    std::string* missing = nullptr);

// Every permission of the catalogue.
std::set<std::string> AllPermissions();

class SweepWorld {
 public:
  explicit SweepWorld(TestService& svc);

  TestService& svc() { return svc_; }
  const std::vector<http::Route>& routes() const { return svc_.app().router().routes(); }
  const std::string& org_a() const { return org_a_; }
  const std::string& org_b() const { return org_b_; }
  // Members holding every permission.
  const std::string& token_a() const { return token_a_; }
  const std::string& token_b() const { return token_b_; }
  // Organisation A's id of each kind that has a fixture.
  const std::map<std::string, std::string>& ids() const { return ids_; }
  // Makes a fresh record of every kind (a write may have used one up: a replaced engine).
  void Refresh();
  // Why a kind's fixture could not be made ("" when every fixture was made).
  const std::string& fixture_failures() const { return failures_; }

  // A body the route accepts, from its declared fields: the required ones, with ids of
  // organisation A. Texts are unique per call.
  boost::json::object ValidBody(const http::Route& route);
  // The value a declared field is given in a valid body; nothing when it cannot be built.
  std::optional<boost::json::value> ValidValue(const http::BodyField& f);

  // A digest per table of every stored row outside the reference tables: equal before and after
  // a call that must change nothing.
  std::map<std::string, std::size_t> Checksum();

  HttpResult Call(const std::string& method, const std::string& target, const std::string& body,
                  const std::string& token);

 private:
  void MakeFixtures();

  TestService& svc_;
  std::string org_a_, org_b_, token_a_, token_b_;
  std::map<std::string, std::string> ids_;
  std::string failures_;
  int counter_ = 0;
};

// The error envelope {"error":{"code","message",…}} with non-empty texts.
bool IsErrorEnvelope(const HttpResult& res);

}  // namespace halovarde::testing
