// The `stored_files` rows behind the file store: named statements with bound parameters. Reads
// answer live files only (not marked deleted) and are scoped by organisation.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/storage/file_store.h"

namespace halovarde::storage::records {

// Records the file; a `created_by` left empty is stored as null.
void Insert(db::Connection& conn, const StoredFile& file, const std::string& created_by);
std::optional<StoredFile> FindByKey(db::Connection& conn, const std::string& organization_id, const std::string& key);
std::optional<StoredFile> FindByLocalPath(db::Connection& conn, const std::string& organization_id,
                                          const std::string& local_path);
// Marks the organisation's live file deleted at `deleted_at`; a no-op for any other key.
void MarkDeleted(db::Connection& conn, const std::string& organization_id, const std::string& key,
                 const std::string& deleted_at);
// The keys of the files marked deleted before `cutoff`.
std::vector<std::string> DeletedBefore(db::Connection& conn, const std::string& cutoff);
void Remove(db::Connection& conn, const std::string& key);
// True when a row exists for the key, deleted or not.
bool Exists(db::Connection& conn, const std::string& key);

}  // namespace halovarde::storage::records
