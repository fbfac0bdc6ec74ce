/*
 * Keeps the SQL for stored_files in one place and turns its rows into StoredFile values. The two
 * finders share one SELECT shape and go through First and FromRow, so they return the same fields
 * and differ only in the column matched. Deletion has two stages: MarkDeleted hides a row from the
 * finders, DeletedBefore lists the keys marked before a cutoff, and Remove erases a row for good.
 * The caller supplies the connection and the timestamps.
 */
#include "core/storage/file_records.h"

namespace halovarde::storage::records {
namespace {

constexpr const char* kColumns =
    "storage_key, organization_id, local_path, original_name, content_type, size_bytes, sha256, purpose, created_at, "
    "generic_read";

// A live file of an organisation, found by one more column.
std::string SelectLive(const char* column) {
  // The column name is concatenated into the SQL, not bound, so it must be a literal from this
  // code. The organisation is the first mark and the searched value the second.
  return std::string("SELECT ") + kColumns + " FROM stored_files WHERE organization_id = ? AND " + column +
         " = ? AND deleted_at IS NULL";
}

const std::string kFindByKey = SelectLive("storage_key");
const std::string kFindByLocalPath = SelectLive("local_path");
// The eleven columns and marks must stay in the order of the value list in Insert.
constexpr const char* kInsert =
    "INSERT INTO stored_files (storage_key, organization_id, local_path, original_name, content_type, size_bytes, "
    "sha256, purpose, created_by, created_at, generic_read) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The deleted_at IS NULL condition keeps the first deletion time: marking a row again changes
// nothing and does not postpone its removal.
constexpr const char* kMarkDeleted =
    "UPDATE stored_files SET deleted_at = ? WHERE organization_id = ? AND storage_key = ? AND deleted_at IS NULL";
constexpr const char* kDeletedBefore =
    "SELECT storage_key FROM stored_files WHERE deleted_at IS NOT NULL AND deleted_at < ?";
// Matches on the key alone, without organisation or deletion state, so the caller must already
// have established that the row may go.
constexpr const char* kRemove = "DELETE FROM stored_files WHERE storage_key = ?";
constexpr const char* kExists = "SELECT 1 FROM stored_files WHERE storage_key = ?";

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

// An empty result becomes nullopt, so an absent file, a deleted one and another organisation's
// look the same to the caller.
std::optional<StoredFile> First(db::Result r) {
  if (r.empty()) return std::nullopt;
  return FromRow(r.rows[0]);
}

}  // namespace

void Insert(db::Connection& conn, const StoredFile& f, const std::string& created_by) {
  conn.Query(kInsert, {f.storage_key, f.organization_id, f.local_path, f.original_name, f.content_type,
                       static_cast<std::int64_t>(f.size_bytes), f.sha256, f.purpose,
                       created_by.empty() ? db::Value() : db::Value(created_by), f.created_at, f.generic_read});
}

std::optional<StoredFile> FindByKey(db::Connection& conn, const std::string& org, const std::string& key) {
  return First(conn.Query(kFindByKey, {org, key}));
}

std::optional<StoredFile> FindByLocalPath(db::Connection& conn, const std::string& org, const std::string& local_path) {
  return First(conn.Query(kFindByLocalPath, {org, local_path}));
}

void MarkDeleted(db::Connection& conn, const std::string& org, const std::string& key, const std::string& deleted_at) {
  conn.Query(kMarkDeleted, {deleted_at, org, key});
}

// The comparison is strict: a row marked exactly at the cutoff is left for a later call.
std::vector<std::string> DeletedBefore(db::Connection& conn, const std::string& cutoff) {
  std::vector<std::string> keys;
  for (const db::Row& r : conn.Query(kDeletedBefore, {cutoff}).rows) keys.push_back(r["storage_key"].AsString());
  return keys;
}

void Remove(db::Connection& conn, const std::string& key) { conn.Query(kRemove, {key}); }

bool Exists(db::Connection& conn, const std::string& key) { return !conn.Query(kExists, {key}).empty(); }

}  // namespace halovarde::storage::records
