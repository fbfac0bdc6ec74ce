// Photos of a boat, kept in the file store (type checked by content, generated keys).
//
//   GET    /api/boats/{id}/photos                 boat:view   → {data: Photo[]} cover first
//   POST   /api/boats/{id}/photos                 boat:update → 201 Photo
//          multipart: `file` (JPEG, PNG, WebP or HEIC, at most 25 MB), optional `caption`
//   PATCH  /api/boats/{id}/photos/{photoId}       boat:update → Photo
//          {is_cover: true|false} and/or {caption: text ≤ 500 | null}
//   DELETE /api/boats/{id}/photos/{photoId}       boat:update → 204
//
// Photo: id, url ("/api/storage/file/<key>", fetched with the caller's token), caption,
// is_cover, content_type, created_at. At most one cover per boat: marking one clears the
// others; the first photo of a boat becomes its cover.
#pragma once
#include "core/http/router.h"

namespace halovarde::fleet {

void RegisterPhotoRoutes(http::Router& router);

}  // namespace halovarde::fleet
