#include "fleet/photos.h"

#include <boost/json.hpp>

#include "core/capabilities.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/storage/file_store.h"
#include "fleet/boats.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

constexpr std::size_t kMaxCaption = 500;
constexpr const char* kPhotosOfBoat =
    "SELECT id, storage_key, caption, is_cover, content_type, created_at FROM boat_photos "
    "WHERE boat_id = ? AND organization_id = ? AND deleted_at IS NULL ORDER BY is_cover DESC, created_at, id";
constexpr const char* kPhotoOfBoat =
    "SELECT id, storage_key, caption, is_cover, content_type, created_at FROM boat_photos "
    "WHERE boat_id = ? AND organization_id = ? AND deleted_at IS NULL AND id = ?";

json::object PhotoJson(const db::Row& r) {
  return {{"id", r["id"].ToJson()},
          {"url", "/api/storage/file/" + r["storage_key"].AsString()},
          {"caption", r["caption"].ToJson()},
          {"is_cover", r["is_cover"].AsBool()},
          {"content_type", r["content_type"].ToJson()},
          {"created_at", r["created_at"].ToJson()}};
}

db::Row RequirePhoto(Context& ctx, const std::string& boat_id, const std::string& photo_id) {
  RequireBoat(ctx, boat_id);
  auto rows = ctx.db().Query(kPhotoOfBoat, {boat_id, ctx.OrgId(), photo_id});
  if (rows.empty()) throw ApiError::NotFound();
  return rows.rows[0];
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The caption to store: trimmed, empty as null; 422 above 500 characters.
db::Value Caption(const json::value& v) {
  if (v.is_null()) return {};
  http::FieldErrors errors;
  if (!v.is_string()) errors.Add("caption", "Doit être un texte.");
  else if (Utf8Length(v.as_string()) > kMaxCaption) errors.Add("caption", "Ne doit pas dépasser 500 caractères.");
  errors.ThrowIfAny();
  std::string text(v.as_string());
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  return text.empty() ? db::Value() : db::Value(text);
}

// Clears the boat's cover first, then marks this photo (a unique index keeps one cover).
void MakeCover(Context& ctx, const std::string& boat_id, const std::string& photo_id) {
  std::string now = NowIso();
  ctx.db().Query("UPDATE boat_photos SET is_cover = FALSE, updated_at = ? WHERE boat_id = ? AND organization_id = ? "
                 "AND is_cover = TRUE AND id <> ?",
                 {now, boat_id, ctx.OrgId(), photo_id});
  ctx.db().Query("UPDATE boat_photos SET is_cover = TRUE, updated_at = ? WHERE id = ? AND organization_id = ?",
                 {now, photo_id, ctx.OrgId()});
}

json::object Upload(Context& ctx, Request& req, const std::string& boat_id) {
  RequireBoat(ctx, boat_id);
  auto caption = req.form.count("caption") ? Caption(json::string(req.form.at("caption"))) : db::Value();
  auto stored = Caps(ctx).Files().StoreUpload(
      ctx.db(), {.organization_id = ctx.OrgId(), .purpose = "boat_photo", .created_by = ctx.user().user_id},
      storage::RequireFile(req, "file"), {.types = storage::PhotoTypes()});
  bool first = ctx.db().Query(kPhotosOfBoat, {boat_id, ctx.OrgId()}).empty();
  std::string id = NewUuid(), now = NowIso();
  ctx.db().Query("INSERT INTO boat_photos (id, organization_id, boat_id, storage_key, content_type, caption, is_cover, "
                 "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {id, ctx.OrgId(), boat_id, stored.storage_key, stored.content_type, caption, first, ctx.user().user_id,
                  now, now});
  PublishBoatChanged(ctx, boat_id, "updated", "photos");
  return PhotoJson(RequirePhoto(ctx, boat_id, id));
}

json::object Update(Context& ctx, const std::string& boat_id, const std::string& photo_id, const json::object& body) {
  RequirePhoto(ctx, boat_id, photo_id);
  http::FieldErrors errors;
  for (const auto& [key, value] : body)
    if (key != "is_cover" && key != "caption") errors.Add(key, "Champ inconnu.");
  const auto* cover = body.if_contains("is_cover");
  if (cover && !cover->is_bool()) errors.Add("is_cover", "Doit être vrai ou faux.");
  errors.ThrowIfAny();
  if (const auto* caption = body.if_contains("caption"))
    ctx.db().Query("UPDATE boat_photos SET caption = ?, updated_at = ? WHERE id = ? AND organization_id = ?",
                   {Caption(*caption), NowIso(), photo_id, ctx.OrgId()});
  if (cover && cover->as_bool()) MakeCover(ctx, boat_id, photo_id);
  if (cover && !cover->as_bool())
    ctx.db().Query("UPDATE boat_photos SET is_cover = FALSE, updated_at = ? WHERE id = ? AND organization_id = ?",
                   {NowIso(), photo_id, ctx.OrgId()});
  PublishBoatChanged(ctx, boat_id, "updated", "photos");
  return PhotoJson(RequirePhoto(ctx, boat_id, photo_id));
}

void Remove(Context& ctx, const std::string& boat_id, const std::string& photo_id) {
  auto photo = RequirePhoto(ctx, boat_id, photo_id);
  std::string now = NowIso();
  ctx.db().Query("UPDATE boat_photos SET deleted_at = ?, is_cover = FALSE, updated_at = ? WHERE id = ? AND organization_id = ?",
                 {now, now, photo_id, ctx.OrgId()});
  Caps(ctx).Files().Delete(ctx.db(), ctx.OrgId(), photo["storage_key"].AsString());
  PublishBoatChanged(ctx, boat_id, "updated", "photos");
}

}  // namespace

void RegisterPhotoRoutes(http::Router& router) {
  router.Add({"GET", "/api/boats/{id}/photos", http::Auth::kMember, "boat:view", [](Request& req, Context& ctx) {
                RequireBoat(ctx, req.Param("id"));
                auto rows = ctx.db().Query(kPhotosOfBoat, {req.Param("id"), ctx.OrgId()});
                json::array data;
                for (const auto& r : rows.rows) data.push_back(PhotoJson(r));
                return Response::List(std::move(data));
              }});
  router.Add({"POST", "/api/boats/{id}/photos", http::Auth::kMember, "boat:update", [](Request& req, Context& ctx) {
                return Response::Json(Upload(ctx, req, req.Param("id")), 201);
              }});
  router.Add({"PATCH", "/api/boats/{id}/photos/{photoId}", http::Auth::kMember, "boat:update",
              [](Request& req, Context& ctx) {
                return Response::Json(Update(ctx, req.Param("id"), req.Param("photoId"), req.Json()));
              }});
  router.Add({"DELETE", "/api/boats/{id}/photos/{photoId}", http::Auth::kMember, "boat:update",
              [](Request& req, Context& ctx) {
                Remove(ctx, req.Param("id"), req.Param("photoId"));
                return Response::NoContent();
              }});
}

}  // namespace halovarde::fleet
