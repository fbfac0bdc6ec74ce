#include "shell/shell_routes.h"

#include "core/context.h"
#include "shell/store.h"

namespace halovarde::shell {
namespace json = boost::json;
using http::Request;
using http::Response;

namespace {

// Announcements between organisations are not stored yet: nothing can be unseen. The answer
// becomes a query on their table when that subsystem exists.
Response UnseenAnnouncements(Request&, Context&) { return Response::Json(json::object{{"count", 0}}); }

Response FirmOptions(Request&, Context& ctx) {
  return Response::Json(FirmOptionsFrom(store::FirmLinkOptions(ctx.db(), ctx.OrgId()).value_or("")));
}

}  // namespace

json::object FirmOptionsFrom(const std::string& stored) {
  json::object out;
  for (const char* name : kFirmOptions) out[name] = false;
  boost::system::error_code ec;
  json::value parsed = json::parse(stored, ec);
  if (ec || !parsed.is_object()) return out;
  for (const auto& [name, value] : parsed.as_object())
    if (value.is_bool()) out[name] = value.as_bool();
  return out;
}

void RegisterShellRoutes(http::Router& router) {
  router.Add({"GET", "/api/annonces/unseen-count", http::Auth::kSelf, "", UnseenAnnouncements});
  router.Add({"GET", "/api/accountant/firm-options", http::Auth::kMember, "organization:view", FirmOptions});
}

}  // namespace halovarde::shell
