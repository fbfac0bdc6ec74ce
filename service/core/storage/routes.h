// HTTP endpoints of the file store: the base64 photo upload of the offline queue and the two
// reads of stored files, each answering only the caller's organisation's files, and only those
// stored with generic_read (the others are served by their feature's own routes).
#pragma once
#include "core/http/router.h"

namespace halovarde::storage {

// POST /api/uploads/photo-base64 {filename, mime, dataBase64} → 201 {url, storage_key, local_url, …}
// GET  /api/storage/file/{key}           (?download=1 for an attachment)
// GET  /api/storage/local/{path…}        (the path of a "local://" reference, 1 to 4 segments)
void RegisterStorageRoutes(http::Router& router);

}  // namespace halovarde::storage
