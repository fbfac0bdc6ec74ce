/*
 * Stores files on disk under random keys, with a stored_files row describing each one. StoreBytes
 * and StoreUpload check size and sniffed type, put the content at its key's path, then call
 * Record; if that throws, the file is removed again. Find and FindByLocalPath return live rows of
 * one organisation, which Read and Serve turn back into a disk path. Delete only marks the row,
 * and Sweep later removes the content and the row, along with files that never gained a row. The
 * disk and the database are not changed atomically, so Sweep is what brings them back together.
 */
#include "core/storage/file_store.h"

#include <sodium.h>

#include <fstream>
#include <stdexcept>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"

namespace halovarde::storage {
namespace fs = std::filesystem;
using http::ApiError;
namespace {

constexpr const char* kColumns =
    "storage_key, organization_id, local_path, original_name, content_type, size_bytes, sha256, purpose, created_at, "
    "generic_read";

// Finalising ends the hash state, so this can be called once per state. The buffer holds 64 digits
// and the terminating zero.
std::string HexDigest(crypto_hash_sha256_state& state) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

// Dropping the four hyphens of a 36-character UUID leaves the 32 characters IsStorageKey demands.
std::string NewKey() {
  std::string uuid = NewUuid();
  std::string key;
  for (char c : uuid)
    if (c != '-') key.push_back(c);
  return key;
}

// The purpose becomes the first segment of local_path and may become a file name, so slashes, dots
// and capitals are refused.
bool IsPurpose(std::string_view p) {
  if (p.empty() || p.size() > 40) return false;
  for (unsigned char c : p)
    if (!(std::islower(c) || std::isdigit(c) || c == '_' || c == '-')) return false;
  return true;
}

// The last path component, without control characters, at most 200 bytes (whole UTF-8 sequences).
std::string CleanName(std::string_view name) {
  auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (unsigned char c : name)
    if (c >= 0x20 && c != 0x7F) out.push_back(static_cast<char>(c));
  if (out.size() > 200) {
    // out[cut] is the first byte dropped; while it is a continuation byte the cut would split a
    // character. For a three-byte character at 199 to 201, cut moves from 200 to 199 and the whole
    // character goes.
    std::size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
  return out;
}

// The type is decided from the leading bytes, not from the file's name or declared type.
// Unrecognised content gets the same error as a recognised type that is not accepted.
FileType CheckType(std::string_view head, const Accept& accept) {
  auto type = SniffFileType(head);
  for (FileType t : accept.types)
    if (type && *type == t) return t;
  std::string expected;
  for (FileType t : accept.types) expected += (expected.empty() ? "" : ", ") + LabelOf(t);
  throw ApiError::Unprocessable("UNSUPPORTED_FILE_TYPE", "Type de fichier non accepté (attendu : " + expected + ").",
                                 boost::json::object{{"accepted", expected}});
}

void CheckSize(std::uint64_t size, const Accept& accept) {
  if (size == 0) throw ApiError::BadRequest("Le fichier est vide.", "EMPTY_FILE");
  // A file of exactly max_bytes passes. The message uses whole mebibytes: a limit of 5242880 is
  // shown as 5.
  if (size > accept.max_bytes)
    throw ApiError::TooLarge("FILE_TOO_LARGE",
                             "Fichier trop volumineux (maximum " + std::to_string(accept.max_bytes / (1024 * 1024)) + " Mo).");
}

StoredFile FromRow(const db::Row& r) {
  StoredFile f;
  f.storage_key = r["storage_key"].AsString();
  f.organization_id = r["organization_id"].AsString();
  f.local_path = r["local_path"].AsString();
  f.original_name = r["original_name"].AsString();
  f.content_type = r["content_type"].AsString();
  f.size_bytes = static_cast<std::uint64_t>(r["size_bytes"].AsInt());
  f.sha256 = r["sha256"].AsString();
  f.purpose = r["purpose"].AsString();
  f.created_at = r["created_at"].AsString();
  f.generic_read = r["generic_read"].AsBool();
  return f;
}

bool IsAttrChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// Keys become file names, so this check also keeps separators and dots out of disk paths.
// Upper-case hexadecimal is refused.
bool IsStorageKey(std::string_view key) {
  if (key.size() != 32) return false;
  for (unsigned char c : key)
    if (!(std::isdigit(c) || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Builds a plain name for older clients and a percent-encoded UTF-8 one beside it. For "é;.pdf"
// they are "__.pdf" and "%C3%A9%3B.pdf": the continuation byte of é adds no second underscore, but
// both of its bytes are encoded.
std::string ContentDisposition(std::string_view disposition, std::string_view filename) {
  std::string ascii, encoded;
  static const char* kHex = "0123456789ABCDEF";
  for (unsigned char c : filename) {
    bool plain = c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '%' && c != ';';
    if ((c & 0xC0) != 0x80) ascii.push_back(plain ? static_cast<char>(c) : '_');  // one '_' per character
    if (IsAttrChar(c)) {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 15]);
    }
  }
  if (ascii.empty()) ascii = "fichier";
  std::string out(disposition);
  out += "; filename=\"" + ascii + "\"";
  if (!encoded.empty()) out += "; filename*=UTF-8''" + encoded;
  return out;
}

FileStore::FileStore(fs::path root) : root_(std::move(root)) {
  fs::create_directories(root_ / "tmp");
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

// The first two characters name a subdirectory, so key "ab12…" lives at root/ab/ab12…. Sweep walks
// this same one-level layout, so the two must change together.
fs::path FileStore::PathForKey(const std::string& key) const {
  if (!IsStorageKey(key)) throw std::invalid_argument("not a storage key");
  return root_ / key.substr(0, 2) / key;
}

fs::path FileStore::DiskPath(const StoredFile& file) const { return PathForKey(file.storage_key); }

StoredFile FileStore::Record(db::Connection& conn, const NewFile& file, FileType type, std::uint64_t size,
                             const std::string& sha256, const std::string& key) {
  if (!IsPurpose(file.purpose)) throw std::invalid_argument("storage purpose must be a short lower-case word");
  StoredFile f;
  f.storage_key = key;
  f.organization_id = file.organization_id;
  // local_path is a logical name kept in the row; the content itself is located by the key alone,
  // through DiskPath.
  f.local_path = file.purpose + "/" + key + ExtensionOf(type);
  f.original_name = CleanName(file.original_name);
  // A name such as "..." is empty once cleaned, so the purpose and extension stand in for it.
  if (f.original_name.empty()) f.original_name = file.purpose + ExtensionOf(type);
  f.content_type = MimeOf(type);
  f.size_bytes = size;
  f.sha256 = sha256;
  f.purpose = file.purpose;
  f.created_at = NowIso();
  f.generic_read = file.generic_read;
  conn.Query(
      "INSERT INTO stored_files (storage_key, organization_id, local_path, original_name, content_type, size_bytes, "
      "sha256, purpose, created_by, created_at, generic_read) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {f.storage_key, f.organization_id, f.local_path, f.original_name, f.content_type,
       static_cast<std::int64_t>(f.size_bytes), f.sha256, f.purpose,
       file.created_by.empty() ? db::Value() : db::Value(file.created_by), f.created_at, f.generic_read});
  return f;
}

StoredFile FileStore::StoreBytes(db::Connection& conn, const NewFile& file, std::string_view bytes,
                                 const Accept& accept) {
  CheckSize(bytes.size(), accept);
  FileType type = CheckType(bytes.substr(0, 64), accept);
  std::string key = NewKey();
  // Writing under tmp first means an incomplete file never sits at a key's path. Both paths are
  // under root_, and the inner block closes the stream before the rename.
  fs::path tmp = root_ / "tmp" / key, final_path = PathForKey(key);
  {
    std::ofstream out(tmp, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::create_directories(final_path.parent_path());
  fs::rename(tmp, final_path);
  try {
    return Record(conn, file, type, bytes.size(), Sha256Hex(bytes), key);
  } catch (...) {
    std::error_code ec;
    // The error_code overload keeps a failed removal from replacing the exception being rethrown.
    fs::remove(final_path, ec);
    throw;
  }
}

StoredFile FileStore::StoreUpload(db::Connection& conn, const NewFile& file, const http::UploadedFile& upload,
                                  const Accept& accept) {
  CheckSize(upload.size, accept);
  std::ifstream in(upload.path, std::ios::binary);
  if (!in) throw std::runtime_error("uploaded file vanished");
  std::string head(64, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  FileType type = CheckType(head, accept);

  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // Reading the head of a file shorter than 64 bytes leaves the stream in a failed state, and
  // seekg would then do nothing; the flags must be cleared first.
  in.clear();
  in.seekg(0);
  std::vector<char> chunk(64 * 1024);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // gcount limits the update to the bytes just read: a 100000-byte file is hashed as 65536 and
    // then 34464. The short read ends the loop.
    crypto_hash_sha256_update(&state, reinterpret_cast<unsigned char*>(chunk.data()), static_cast<unsigned long long>(in.gcount()));
  }
  in.close();
  std::string key = NewKey();
  fs::path final_path = PathForKey(key);
  fs::create_directories(final_path.parent_path());
  std::error_code ec;
  fs::rename(upload.path, final_path, ec);
  if (ec) fs::copy_file(upload.path, final_path);  // another file system
  NewFile named = file;
  // A name given by the caller wins over the one sent with the upload.
  if (named.original_name.empty()) named.original_name = upload.filename;
  try {
    return Record(conn, named, type, upload.size, HexDigest(state), key);
  } catch (...) {
    fs::remove(final_path, ec);
    throw;
  }
}

std::optional<StoredFile> FileStore::Find(db::Connection& conn, const std::string& org, std::string_view key) const {
  // A malformed key is treated as an absent file, without a query; PathForKey would throw for it.
  if (!IsStorageKey(key)) return std::nullopt;
  auto r = conn.Query(std::string("SELECT ") + kColumns +
                          " FROM stored_files WHERE organization_id = ? AND storage_key = ? AND deleted_at IS NULL",
                      {org, std::string(key)});
  if (r.empty()) return std::nullopt;
  return FromRow(r.rows[0]);
}

std::optional<StoredFile> FileStore::FindByLocalPath(db::Connection& conn, const std::string& org,
                                                     std::string_view local_path) const {
  auto r = conn.Query(std::string("SELECT ") + kColumns +
                          " FROM stored_files WHERE organization_id = ? AND local_path = ? AND deleted_at IS NULL",
                      {org, std::string(local_path)});
  if (r.empty()) return std::nullopt;
  return FromRow(r.rows[0]);
}

std::string FileStore::Read(const StoredFile& file) const {
  std::ifstream in(DiskPath(file), std::ios::binary);
  if (!in) throw std::runtime_error("stored file " + file.storage_key + " is missing on disk");
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

http::Response FileStore::Serve(const StoredFile& file, bool attachment) const {
  fs::path p = DiskPath(file);
  std::error_code ec;
  // A row whose content is gone from disk answers 404 here, whereas Read throws a runtime error.
  if (!fs::is_regular_file(p, ec)) throw ApiError::NotFound();
  http::Response r;
  r.file = p;
  r.content_type = file.content_type;
  r.SetHeader("Content-Disposition", ContentDisposition(attachment ? "attachment" : "inline", file.original_name));
  r.SetHeader("Cache-Control", "private, max-age=86400");
  // An image opened on its own cannot run anything; PDFs keep the browser's own viewer.
  if (file.content_type.rfind("image/", 0) == 0) r.SetHeader("Content-Security-Policy", "default-src 'none'; sandbox");
  return r;
}

// Only the row changes, so the content stays on disk until Sweep finds the mark older than its
// grace period.
void FileStore::Delete(db::Connection& conn, const std::string& org, std::string_view key) {
  if (!IsStorageKey(key)) return;
  conn.Query("UPDATE stored_files SET deleted_at = ? WHERE organization_id = ? AND storage_key = ? AND deleted_at IS NULL",
             {NowIso(), org, std::string(key)});
}

int FileStore::Sweep(db::Connection& conn, std::chrono::hours grace) {
  auto cutoff = std::chrono::system_clock::now() - grace;
  // deleted_at is compared with this string, so its format must stay in step with the NowIso value
  // Delete writes.
  std::string cutoff_iso = FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(cutoff));
  int removed = 0;
  std::error_code ec;
  for (const auto& r : conn.Query("SELECT storage_key FROM stored_files WHERE deleted_at IS NOT NULL AND deleted_at < ?",
                                  {cutoff_iso}).rows) {
    std::string key = r["storage_key"].AsString();
    if (!IsStorageKey(key)) continue;
    // The file goes before its row. If the work stops between the two, the row remains and the
    // next sweep handles the key again; removing a file already gone is not an error.
    fs::remove(PathForKey(key), ec);
    conn.Query("DELETE FROM stored_files WHERE storage_key = ?", {key});
    ++removed;
  }
  // Files whose recording transaction rolled back have no row.
  for (const auto& dir : fs::directory_iterator(root_, ec)) {
    if (!dir.is_directory() || dir.path().filename() == "tmp") continue;
    for (const auto& entry : fs::directory_iterator(dir.path(), ec)) {
      std::string key = entry.path().filename().string();
      // The grace period also protects recent files whose row may still be in an uncommitted
      // transaction and so not visible here.
      if (!IsStorageKey(key) || fs::last_write_time(entry.path(), ec) > fs::file_time_type::clock::now() - grace) continue;
      // Any row counts, even one marked deleted: such a file stays until its own grace period has
      // passed.
      if (conn.Query("SELECT 1 FROM stored_files WHERE storage_key = ?", {key}).empty()) {
        fs::remove(entry.path(), ec);
        ++removed;
      }
    }
  }
  return removed;
}

// Returns the first match as a reference into req.files, so the request must outlive its use.
const http::UploadedFile& RequireFile(const http::Request& req, const std::string& field) {
  for (const auto& f : req.files)
    if (f.field == field) return f;
  throw ApiError::BadRequest("Aucun fichier reçu.", "FILE_REQUIRED");
}

}  // namespace halovarde::storage
