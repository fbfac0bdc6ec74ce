/*
 * Serves a boat's photos: listing, upload, change of caption or cover, and removal.
 * RegisterPhotoRoutes binds the routes to handlers that first check the boat, or the photo within
 * it, for the caller's organisation. Image content goes to the file store, and the photo row keeps
 * the storage key from which PhotoJson builds the URL. The handlers that write publish a boat
 * change once their writes are made; Upload and Update then read the photo again, so the reply
 * shows the row as stored.
 */
#include "fleet/photos.h"

#include <boost/json.hpp>

#include "core/capabilities.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/resource/resource.h"
#include "core/storage/file_store.h"
#include "fleet/boats.h"
#include "fleet/store.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

constexpr std::size_t kMaxCaption = 500;
json::value OptionalText(const std::optional<std::string>& s) { return s ? json::value(*s) : json::value(nullptr); }

json::object PhotoJson(const store::Photo& p) {
  return {{"id", p.id},
          {"url", "/api/storage/file/" + p.storage_key},
          {"caption", OptionalText(p.caption)},
          {"is_cover", p.is_cover},
          {"content_type", OptionalText(p.content_type)},
          {"created_at", p.created_at}};
}

// The boat is checked before the photo, and the photo is searched under that boat and the caller's
// organisation; an empty result becomes a not-found error.
store::Photo RequirePhoto(Context& ctx, const std::string& boat_id, const std::string& photo_id) {
  RequireBoat(ctx, boat_id);
  auto photo = store::FindPhoto(ctx.db(), ctx.OrgId(), boat_id, photo_id);
  if (!photo) throw ApiError::NotFound();
  return std::move(*photo);
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, two bytes, and
// counts as one because only C3 passes the test.
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The caption to store: trimmed, empty as null; 422 above 500 characters.
db::Value Caption(const json::value& v) {
  if (v.is_null()) return {};
  http::FieldErrors errors;
  if (!v.is_string()) errors.Add("caption", http::field_message::NotText());
  else if (Utf8Length(v.as_string()) > kMaxCaption) errors.Add("caption", http::field_message::TooLong(kMaxCaption));
  else if (resource::HasControlCharacters(v.as_string()))
    errors.Add("caption", http::field_message::ControlCharacters());
  // The checks above see the text as sent, so blanks at either end count towards the 500
  // characters although they are trimmed below.
  errors.ThrowIfAny();
  std::string text(v.as_string());
  // With nothing but blanks, find_first_not_of gives npos and the whole text is erased; on the
  // next line npos + 1 wraps to 0, which is harmless on an empty string.
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  return text.empty() ? db::Value() : db::Value(text);
}


json::object Upload(Context& ctx, Request& req, const std::string& boat_id) {
  RequireBoat(ctx, boat_id);
  // Checked before the file is stored, so a rejected caption leaves no file behind.
  auto caption = req.form.count("caption") ? Caption(json::string(req.form.at("caption"))) : db::Value();
  auto stored = Caps(ctx).Files().StoreUpload(
      ctx.db(), {.organization_id = ctx.OrgId(), .purpose = "boat_photo", .created_by = ctx.user().user_id},
      storage::RequireFile(req, "file"), {.types = storage::PhotoTypes()});
  // Must be read before the insert: afterwards the list would hold the new photo itself, and no
  // upload would count as the first.
  bool first = store::PhotosOfBoat(ctx.db(), ctx.OrgId(), boat_id).empty();
  std::string id = store::InsertPhoto(ctx.db(), ctx.OrgId(), boat_id, stored.storage_key, stored.content_type, caption,
                                      first, ctx.user().user_id);
  PublishBoatChanged(ctx, boat_id, "updated", "photos");
  return PhotoJson(RequirePhoto(ctx, boat_id, id));
}

json::object Update(Context& ctx, const std::string& boat_id, const std::string& photo_id, const json::object& body) {
  RequirePhoto(ctx, boat_id, photo_id);
  http::FieldErrors errors;
  for (const auto& [key, value] : body)
    if (key != "is_cover" && key != "caption") errors.Add(key, http::field_message::UnknownField());
  // Leaving is_cover out changes nothing, whereas is_cover: null is refused as not a boolean.
  const auto* cover = body.if_contains("is_cover");
  if (cover && !cover->is_bool()) errors.Add("is_cover", http::field_message::NotBoolean());
  // Unknown keys and a bad is_cover are reported together here. Caption throws separately, but
  // before SetPhotoCaption is called, so a rejected body writes nothing.
  errors.ThrowIfAny();
  if (const auto* caption = body.if_contains("caption"))
    store::SetPhotoCaption(ctx.db(), ctx.OrgId(), photo_id, Caption(*caption));
  if (cover && cover->as_bool()) store::MakeCover(ctx.db(), ctx.OrgId(), boat_id, photo_id);
  if (cover && !cover->as_bool()) store::ClearCover(ctx.db(), ctx.OrgId(), photo_id);
  PublishBoatChanged(ctx, boat_id, "updated", "photos");
  return PhotoJson(RequirePhoto(ctx, boat_id, photo_id));
}

void Remove(Context& ctx, const std::string& boat_id, const std::string& photo_id) {
  // Loaded before the row is deleted, because its storage_key is still needed to delete the file.
  auto photo = RequirePhoto(ctx, boat_id, photo_id);
  store::DeletePhoto(ctx.db(), ctx.OrgId(), photo_id);
  Caps(ctx).Files().Delete(ctx.db(), ctx.OrgId(), photo.storage_key);
  PublishBoatChanged(ctx, boat_id, "updated", "photos");
}

}  // namespace

void RegisterPhotoRoutes(http::Router& router) {
  router.Add({"GET", "/api/boats/{id}/photos", http::Auth::kMember, "boat:view", [](Request& req, Context& ctx) {
                RequireBoat(ctx, req.Param("id"));
                json::array data;
                for (const auto& photo : store::PhotosOfBoat(ctx.db(), ctx.OrgId(), req.Param("id")))
                  data.push_back(PhotoJson(photo));
                return Response::List(std::move(data));
              }});
  router.Add({"POST", "/api/boats/{id}/photos", http::Auth::kMember, "boat:update", [](Request& req, Context& ctx) {
                return Response::Json(Upload(ctx, req, req.Param("id")), 201);
              }});
  router.Add({"PATCH", "/api/boats/{id}/photos/{photoId}", http::Auth::kMember, "boat:update",
              [](Request& req, Context& ctx) {
                return Response::Json(Update(ctx, req.Param("id"), req.Param("photoId"), req.Json()));
              }, true, {.fields = {{.name = "is_cover", .type = http::BodyField::Type::kBoolean},
                                   {.name = "caption", .max_length = kMaxCaption}}}});
  router.Add({"DELETE", "/api/boats/{id}/photos/{photoId}", http::Auth::kMember, "boat:update",
              [](Request& req, Context& ctx) {
                Remove(ctx, req.Param("id"), req.Param("photoId"));
                return Response::NoContent();
              }});
}

}  // namespace halovarde::fleet
