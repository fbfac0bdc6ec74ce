// The organisation's members as the team and crew screens read them.
//   GET /api/users   user:view → {data: Member[]} (users.h, MemberJson), by last then first name
#include <boost/json.hpp>

#include "core/context.h"
#include "core/http/router.h"
#include "org/module.h"
#include "org/users.h"

namespace halovarde::org {

namespace {

http::Response ListMembers(http::Request&, Context& ctx) {
  boost::json::array data;
  for (const auto& m : OrganizationMembers(ctx.db(), ctx.OrgId())) data.push_back(MemberJson(m));
  return http::Response::Json(boost::json::object{{"data", std::move(data)}});
}

}  // namespace

void OrgModule::RegisterRoutes(http::Router& router) {
  router.Add({"GET", "/api/users", http::Auth::kMember, "user:view", ListMembers});
}

}  // namespace halovarde::org
