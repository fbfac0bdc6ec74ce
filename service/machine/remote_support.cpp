/*
 * Reads and sets an organisation's consent to remote support and takes in the heartbeats of its
 * desktop PCs. A heartbeat is checked field by field, tied to a device key and stored, and its
 * answer carries the current consent, which is how a decision reaches the PCs. The setting's PC
 * counts come from those same stored heartbeats. The organisation is taken from the request's
 * context and not from the body, so callers read and write under their own.
 */
#include "machine/remote_support.h"

#include <boost/json.hpp>

#include "core/clock.h"
#include "core/context.h"
#include "core/http/api_error.h"
#include "core/resource/resource.h"
#include "fleet/fleet.h"
#include "machine/store.h"

namespace halovarde::machine {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;
using http::Request;
using http::Response;

namespace {

// The store compares this text with last_seen_at. That works because ISO times written in one form
// sort in the order of time.
std::string IsoAgo(std::chrono::milliseconds age) { return FormatIso(Now() - age); }

// The organisation's consent (off without a decision) and its PCs.
json::object Setting(Context& ctx) {
  const store::Consent consent = store::FindConsent(ctx.db(), ctx.OrgId());
  // The longer window goes first: heartbeats since 90 days ago make a PC known, those since 15
  // minutes ago can make it active.
  const store::PcCounts pcs = store::CountPcs(ctx.db(), ctx.OrgId(), IsoAgo(kKnownPcWindow), IsoAgo(kActivePcWindow));
  return {{"allowed", consent.allowed},
          {"decided_at", consent.decided_at ? json::value(*consent.decided_at) : json::value(nullptr)},
          {"pcs", pcs.known},
          {"pcs_active", pcs.active}};
}

Response GetSetting(Request&, Context& ctx) { return Response::Json(Setting(ctx)); }

Response PutSetting(Request& req, Context& ctx) {
  const auto* allowed = req.Json().if_contains("allowed");
  if (!allowed || !allowed->is_bool()) {
    FieldErrors errors;
    errors.Add("allowed", http::field_message::NotBoolean());
    // Throws, as an error was just added, so `allowed` is a boolean when it is read below.
    errors.ThrowIfAny();
  }
  store::SaveConsent(ctx.db(), ctx.OrgId(), allowed->as_bool(), NowIso(), ctx.user().user_id);
  // The answer is read back from the database, so it shows the stored decision together with the
  // PC counts.
  return Response::Json(Setting(ctx));
}

// Collects the errors of all fields before throwing, so that one refusal names each bad field.
store::Heartbeat ReadHeartbeat(const json::object& body) {
  FieldErrors errors;
  store::Heartbeat hb;
  // An absent or null field stays empty and raises no error. A value that fails conversion leaves
  // it empty too, but adds its error.
  auto text = [&](const char* name, std::size_t max, std::optional<std::string>& out) {
    resource::Field f{.name = name};
    f.max_length = max;
    if (auto* v = body.if_contains(name); v && !v->is_null())
      if (auto converted = resource::ConvertField(f, *v, errors)) out = converted->AsOptString();
  };
  // An absent flag stays false, so a PC that does not report both flags is not counted as active.
  auto flag = [&](const char* name, bool& out) {
    if (auto* v = body.if_contains(name); v && !v->is_null()) {
      if (v->is_bool()) out = v->as_bool();
      else errors.Add(name, http::field_message::NotBoolean());
    }
  };
  std::optional<std::string> managed_by;
  text("hostname", 255, hb.hostname);
  text("app_version", 40, hb.app_version);
  text("attached_boat_id", 64, hb.attached_boat_id);
  text("managed_by", 40, managed_by);
  flag("remote_support_active", hb.active);
  flag("remote_support_local", hb.local);
  if (auto* v = body.if_contains("rustdesk_id"); v && !v->is_null()) {
    // A value that is not text becomes empty and fails the length check, so the digits must be
    // sent as a string, not as a JSON number.
    std::string id = v->is_string() ? std::string(v->as_string()) : "";
    // The support tool's identifiers are 6 to 12 digits; anything else is not recorded.
    if (id.size() < 6 || id.size() > 12 || id.find_first_not_of("0123456789") != std::string::npos)
      errors.Add("rustdesk_id", "Doit comporter de 6 à 12 chiffres.");
    else hb.rustdesk_id = id;
  }
  errors.ThrowIfAny();
  // Read through an optional first, so that an absent value can be told from a given one and
  // become "app".
  hb.managed_by = managed_by.value_or("app");
  return hb;
}

Response PostHeartbeat(Request& req, Context& ctx) {
  const store::Heartbeat hb = ReadHeartbeat(req.Json());
  // The boat an installation is attached to is one of the caller's own.
  if (hb.attached_boat_id && !fleet::BoatExists(ctx.db(), ctx.OrgId(), *hb.attached_boat_id)) {
    FieldErrors errors;
    errors.Add("attached_boat_id", http::field_message::UnknownReference());
    // Throws before anything is stored, so a refused heartbeat leaves the PC's row as it was.
    errors.ThrowIfAny();
  }
  // One row per installation: the client's device identifier, else the host name.
  std::string key = req.Header("x-device-id");
  // "unknown" counts as no identifier; taken as a key, it would put all such PCs of an
  // organisation into one row.
  if (key.empty() || key == "unknown") key = hb.hostname.value_or("");
  if (key.empty()) throw ApiError::BadRequest("Identifiant de l'appareil manquant.", "DEVICE_UNKNOWN");
  // The limit also holds for the host name when it serves as the key.
  if (key.size() > 128) throw ApiError::BadRequest("Identifiant de l'appareil trop long.", "DEVICE_UNKNOWN");
  store::RecordHeartbeat(ctx.db(), ctx.OrgId(), key, hb, ctx.user().user_id, NowIso());
  // The consent is looked up on each heartbeat, so a changed decision reaches a PC with its next
  // one.
  return Response::Json(json::object{{"remote_support_allowed", store::FindConsent(ctx.db(), ctx.OrgId()).allowed}});
}

}  // namespace

// The heartbeat's field list repeats the names and lengths that ReadHeartbeat checks, such as 255
// for hostname and 40 for app_version; change both together.
void RegisterRemoteSupportRoutes(http::Router& router) {
  router.Add({"GET", "/api/organization/remote-support", http::Auth::kMember, "organization:view", GetSetting});
  using Type = http::BodyField::Type;
  router.Add({"PUT", "/api/organization/remote-support", http::Auth::kMember, "organization:update", PutSetting, true,
              {.fields = {{.name = "allowed", .type = Type::kBoolean, .required = true}}, .open = true}});
  // The caller's own installation; the host name names it when the request carries no device id.
  router.Add({"POST", "/api/devices/desktop-heartbeat", http::Auth::kSelf, "", PostHeartbeat, true,
              {.fields = {{.name = "hostname", .required = true, .max_length = 255},
                          {.name = "app_version", .max_length = 40},
                          {.name = "attached_boat_id", .type = Type::kId, .max_length = 64, .id_kind = "boats"},
                          {.name = "managed_by", .max_length = 40},
                          {.name = "remote_support_active", .type = Type::kBoolean},
                          {.name = "remote_support_local", .type = Type::kBoolean},
                          {.name = "rustdesk_id", .max_length = 12, .example = "123456789"}},
               .open = true}});
}

}  // namespace halovarde::machine
