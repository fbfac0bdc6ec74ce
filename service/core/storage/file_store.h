// Files kept for an organisation: photos, PDFs, attachments. Each file is stored under a
// generated key (never a client file name as a path) in the storage root of the data folder;
// its original name, type (checked by content signature), size and owner are kept in
// `stored_files`. Reads are scoped by organisation: another organisation's key is "not found".
//
//   storage::FileStore& files = *ctx.services().capabilities->files;
//   auto f = files.StoreUpload(ctx.db(), {.organization_id = ctx.OrgId(), .purpose = "contract"},
//                              storage::RequireFile(req, "file"), {.types = storage::PdfOnly()});
//   ... later: files.Serve(*files.Find(ctx.db(), ctx.OrgId(), key))
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/database.h"
#include "core/http/request.h"
#include "core/http/response.h"
#include "core/storage/file_types.h"

namespace halovarde::storage {

struct StoredFile {
  std::string storage_key;
  std::string organization_id;
  std::string local_path;  // "<purpose>/<key><ext>", the path behind "local://" references
  std::string original_name;
  std::string content_type;
  std::uint64_t size_bytes = 0;
  std::string sha256;
  std::string purpose;
  std::string created_at;
  bool generic_read = true;
  // "/api/storage/file/<key>": what the client fetches (with its token).
  std::string url() const { return "/api/storage/file/" + storage_key; }
};

struct NewFile {
  std::string organization_id;
  std::string purpose = "file";  // a short word: "photo", "contract", "attachment"…
  std::string original_name;     // metadata only; defaults to "<purpose><ext>"
  std::string created_by;
  // False: served only by the feature's own routes, which check their permission (medical
  // certificates…); the generic /api/storage reads answer 404 for it.
  bool generic_read = true;
};

struct Accept {
  std::vector<FileType> types;
  std::uint64_t max_bytes = 25 * 1024 * 1024;
};

class FileStore {
 public:
  // `root` is created when missing (e.g. <data_dir>/storage).
  explicit FileStore(std::filesystem::path root);

  // Checks the type and size, writes the file and records it on `conn` (inside the caller's
  // transaction). Throws ApiError 422 UNSUPPORTED_FILE_TYPE, 413 FILE_TOO_LARGE, 400 EMPTY_FILE.
  StoredFile StoreBytes(db::Connection& conn, const NewFile& file, std::string_view bytes, const Accept& accept);
  // The same for a multipart part; the temporary file is moved into the store.
  StoredFile StoreUpload(db::Connection& conn, const NewFile& file, const http::UploadedFile& upload,
                         const Accept& accept);

  // The caller's organisation's live file with this key, or nothing (malformed keys included).
  std::optional<StoredFile> Find(db::Connection& conn, const std::string& organization_id, std::string_view key) const;
  std::optional<StoredFile> FindByLocalPath(db::Connection& conn, const std::string& organization_id,
                                            std::string_view local_path) const;
  // The file's bytes (for document reading, mail attachments). Throws when the file is missing.
  std::string Read(const StoredFile& file) const;
  std::filesystem::path DiskPath(const StoredFile& file) const;
  // The file as a response: its stored type, Content-Disposition with the original name
  // (inline or attachment), private caching.
  http::Response Serve(const StoredFile& file, bool attachment = false) const;
  // Marks the file deleted (a no-op for another organisation's key); Sweep removes it later, so
  // a rolled-back transaction loses nothing.
  void Delete(db::Connection& conn, const std::string& organization_id, std::string_view key);
  // Removes files deleted more than `grace` ago and disk files without a row (their recording
  // transaction rolled back) older than `grace`. Returns how many were removed.
  int Sweep(db::Connection& conn, std::chrono::hours grace = std::chrono::hours(24));

  const std::filesystem::path& root() const { return root_; }

 private:
  StoredFile Record(db::Connection& conn, const NewFile& file, FileType type, std::uint64_t size,
                    const std::string& sha256, const std::string& key);
  std::filesystem::path PathForKey(const std::string& key) const;

  std::filesystem::path root_;
};

// The multipart part named `field`; throws ApiError 400 FILE_REQUIRED when absent.
const http::UploadedFile& RequireFile(const http::Request& req, const std::string& field = "file");

// `disposition; filename="ascii fallback"; filename*=UTF-8''percent-encoded` (RFC 6266 / 8187).
std::string ContentDisposition(std::string_view disposition, std::string_view filename);

// True for a key this store could have generated (32 lower-case hexadecimal digits).
bool IsStorageKey(std::string_view key);

}  // namespace halovarde::storage
