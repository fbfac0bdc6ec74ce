// Every statement of the journal, behind typed functions: the voyage's events (live ones and
// the tombstones of deleted ones). The only file of the subsystem with SQL; column names come
// from the fixed list of event_record.cpp. Functions take the caller's connection (its
// transaction).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"

namespace halovarde::journal::store {

using ColumnValues = std::vector<std::pair<std::string, db::Value>>;

// The event with this id in any voyage of any organisation, deleted or not (ids are global).
std::optional<db::Row> AnyEvent(db::Connection& conn, const std::string& id);
// The live (not deleted) event of the voyage, or nothing.
std::optional<db::Row> LiveEvent(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                 const std::string& id);
// The voyage's live events, in no particular order.
std::vector<db::Row> LiveEvents(db::Connection& conn, const std::string& org, const std::string& voyage_id);

struct NewEvent {
  std::string id, org, voyage_id, type, at;
  ColumnValues columns;  // the other columns
  std::string created_by, created_by_name;
};
// Inserts the event with the voyage's next creation number; false when its id is taken (a
// concurrent creation of the same id), so the caller answers what is now stored.
bool InsertEvent(db::Connection& conn, const NewEvent& event);
void UpdateEvent(db::Connection& conn, const std::string& id, const ColumnValues& columns);
// Keeps the row as a tombstone.
void MarkDeleted(db::Connection& conn, const std::string& id);

// ---- tracking links ----

// The voyage's link record (voyage_tracking_links row), or nothing.
std::optional<db::Row> TrackingLink(db::Connection& conn, const std::string& org, const std::string& voyage_id);
// Records a send to `email` at `now`: creates the record or updates it, clearing a revocation.
void RecordTrackingShare(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                         const std::string& email, const std::string& user_id, const std::string& now);
// The tokens issued for the voyage since `since`.
std::int64_t TokensIssuedSince(db::Connection& conn, const std::string& voyage_id, const std::string& since);
void InsertTrackingToken(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                         const std::string& token_hash, const std::string& sent_to, const std::string& expires_at,
                         const std::string& user_id);
// Ends every live token of the voyage; `mark_link` also records the revocation on the link.
void RevokeTrackingTokens(db::Connection& conn, const std::string& voyage_id, const std::string& now, bool mark_link);

}  // namespace halovarde::journal::store
