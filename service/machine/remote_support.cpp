#include "machine/remote_support.h"

#include <boost/json.hpp>

#include "core/clock.h"
#include "core/context.h"
#include "core/http/api_error.h"
#include "core/resource/resource.h"

namespace halovarde::machine {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;
using http::Request;
using http::Response;

namespace {

std::string IsoAgo(std::chrono::milliseconds age) {
  return FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) - age);
}

// The organisation's consent; without a decision remote support stays off.
json::object Setting(Context& ctx) {
  auto& db = ctx.db();
  auto row = db.Query("SELECT allowed, decided_at FROM organization_remote_support WHERE organization_id = ?", {ctx.OrgId()});
  json::object out{{"allowed", false}, {"decided_at", nullptr}};
  if (!row.empty()) {
    out["allowed"] = row.rows[0]["allowed"].AsBool();
    out["decided_at"] = row.rows[0]["decided_at"].ToJson();
  }
  auto counts = db.Query(
      "SELECT COUNT(*) AS pcs, "
      "COALESCE(SUM(CASE WHEN last_seen_at >= ? AND remote_support_active AND remote_support_local THEN 1 ELSE 0 END), 0) AS active "
      "FROM desktop_devices WHERE organization_id = ? AND last_seen_at >= ?",
      {IsoAgo(kActivePcWindow), ctx.OrgId(), IsoAgo(kKnownPcWindow)});
  out["pcs"] = counts.rows[0]["pcs"].AsInt();
  out["pcs_active"] = counts.rows[0]["active"].AsInt();
  return out;
}

Response GetSetting(Request&, Context& ctx) { return Response::Json(Setting(ctx)); }

Response PutSetting(Request& req, Context& ctx) {
  const auto& body = req.Json();
  const auto* allowed = body.if_contains("allowed");
  if (!allowed || !allowed->is_bool()) {
    FieldErrors errors;
    errors.Add("allowed", "Doit être vrai ou faux.");
    errors.ThrowIfAny();
  }
  auto& db = ctx.db();
  std::string now = NowIso();
  if (db.Query("UPDATE organization_remote_support SET allowed = ?, decided_at = ?, decided_by = ? WHERE organization_id = ?",
               {allowed->as_bool(), now, ctx.user().user_id, ctx.OrgId()})
          .affected == 0)
    db.Query("INSERT INTO organization_remote_support (organization_id, allowed, decided_at, decided_by) VALUES (?, ?, ?, ?)",
             {ctx.OrgId(), allowed->as_bool(), now, ctx.user().user_id});
  return Response::Json(Setting(ctx));
}

struct Heartbeat {
  db::Value hostname, app_version, attached_boat_id, rustdesk_id, managed_by;
  bool active = false, local = false;
};

Heartbeat ReadHeartbeat(const json::object& body) {
  using resource::Field;
  using resource::FieldType;
  FieldErrors errors;
  Heartbeat hb;
  auto text = [&](const char* name, std::size_t max, db::Value& out) {
    Field f{.name = name};
    f.max_length = max;
    if (auto* v = body.if_contains(name); v && !v->is_null())
      if (auto converted = resource::ConvertField(f, *v, errors)) out = std::move(*converted);
  };
  auto flag = [&](const char* name, bool& out) {
    if (auto* v = body.if_contains(name); v && !v->is_null()) {
      if (v->is_bool()) out = v->as_bool();
      else errors.Add(name, "Doit être vrai ou faux.");
    }
  };
  text("hostname", 255, hb.hostname);
  text("app_version", 40, hb.app_version);
  text("attached_boat_id", 64, hb.attached_boat_id);
  text("managed_by", 40, hb.managed_by);
  flag("remote_support_active", hb.active);
  flag("remote_support_local", hb.local);
  if (auto* v = body.if_contains("rustdesk_id"); v && !v->is_null()) {
    std::string id = v->is_string() ? std::string(v->as_string()) : "";
    // The support tool's identifiers are 6 to 12 digits; anything else is not recorded.
    if (id.size() < 6 || id.size() > 12 || id.find_first_not_of("0123456789") != std::string::npos)
      errors.Add("rustdesk_id", "Doit comporter de 6 à 12 chiffres.");
    else hb.rustdesk_id = id;
  }
  errors.ThrowIfAny();
  if (hb.managed_by.IsNull()) hb.managed_by = "app";
  return hb;
}

Response PostHeartbeat(Request& req, Context& ctx) {
  Heartbeat hb = ReadHeartbeat(req.Json());
  // One row per installation: the client's device identifier, else the host name.
  std::string key = req.Header("x-device-id");
  if (key.empty() || key == "unknown") key = hb.hostname.AsString();
  if (key.empty()) throw ApiError::BadRequest("Identifiant de l'appareil manquant.", "DEVICE_UNKNOWN");
  if (key.size() > 128) throw ApiError::BadRequest("Identifiant de l'appareil trop long.", "DEVICE_UNKNOWN");
  auto& db = ctx.db();
  std::string now = NowIso();
  db::Params values{hb.hostname, hb.app_version, hb.attached_boat_id, hb.rustdesk_id, hb.active, hb.local,
                    hb.managed_by, ctx.user().user_id, now};
  db::Params update = values;
  update.insert(update.end(), {ctx.OrgId(), key});
  if (db.Query("UPDATE desktop_devices SET hostname = ?, app_version = ?, attached_boat_id = ?, rustdesk_id = ?, "
               "remote_support_active = ?, remote_support_local = ?, managed_by = ?, last_user_id = ?, last_seen_at = ? "
               "WHERE organization_id = ? AND device_key = ?",
               update)
          .affected == 0) {
    db::Params insert{ctx.OrgId(), key};
    insert.insert(insert.end(), values.begin(), values.end());
    insert.emplace_back(now);
    db.Query("INSERT INTO desktop_devices (organization_id, device_key, hostname, app_version, attached_boat_id, "
             "rustdesk_id, remote_support_active, remote_support_local, managed_by, last_user_id, last_seen_at, "
             "first_seen_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             insert);
  }
  return Response::Json(json::object{{"remote_support_allowed", Setting(ctx).at("allowed")}});
}

}  // namespace

void RegisterRemoteSupportRoutes(http::Router& router) {
  router.Add({"GET", "/api/organization/remote-support", http::Auth::kMember, "organization:view", GetSetting});
  router.Add({"PUT", "/api/organization/remote-support", http::Auth::kMember, "organization:update", PutSetting});
  router.Add({"POST", "/api/devices/desktop-heartbeat", http::Auth::kMember, "", PostHeartbeat});
}

}  // namespace halovarde::machine
