/*
 * Reads and writes voyage events, tracking links and tracking tokens through the caller's
 * connection. Event lookups share one helper that turns a result into a row or nothing. Deletion
 * only stamps deleted_at, so AnyEvent still finds a row that LiveEvent and LiveEvents leave out.
 * Several writes filter on an id alone, so the caller must have checked the organisation
 * beforehand.
 */
#include "journal/store.h"

#include "core/clock.h"
#include "core/db/statements.h"
#include "core/ids.h"

namespace halovarde::journal::store {

namespace {

// Takes the result by value so that the row can be moved out of it; rows after the first are
// dropped.
std::optional<db::Row> First(db::Result result) {
  if (result.rows.empty()) return std::nullopt;
  return std::move(result.rows.front());
}

}  // namespace

std::optional<db::Row> AnyEvent(db::Connection& conn, const std::string& id) {
  return First(conn.Query("SELECT * FROM voyage_events WHERE id = ?", {id}));
}

// A wrong organisation, a wrong voyage and a deleted event all give nothing, so the caller can't
// tell them apart here.
std::optional<db::Row> LiveEvent(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                 const std::string& id) {
  return First(conn.Query(
      "SELECT * FROM voyage_events WHERE id = ? AND voyage_id = ? AND organization_id = ? AND deleted_at IS NULL",
      {id, voyage_id, org}));
}

std::vector<db::Row> LiveEvents(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  return conn
      .Query("SELECT * FROM voyage_events WHERE voyage_id = ? AND organization_id = ? AND deleted_at IS NULL",
             {voyage_id, org})
      .rows;
}

bool InsertEvent(db::Connection& conn, const NewEvent& e) {
  // Tombstones count in the maximum, so a deleted event's number isn't given again: with 1, 2 and
  // a deleted 3, the next is 4. COALESCE makes the first event of a voyage 1.
  auto seq = conn.Query("SELECT COALESCE(MAX(creation_seq), 0) + 1 AS n FROM voyage_events WHERE voyage_id = ?",
                        {e.voyage_id})
                 .rows.at(0)["n"]
                 .AsInt();
  std::string now = NowIso();
  db::Insert insert("voyage_events");
  insert.Set("id", e.id)
      .Set("organization_id", e.org)
      .Set("voyage_id", e.voyage_id)
      .Set("event_type", e.type)
      .Set("event_at", e.at)
      .Set("creation_seq", seq)
      .Set("created_by", e.created_by.empty() ? db::Value() : db::Value(e.created_by))
      .Set("created_by_name", e.created_by_name.empty() ? db::Value() : db::Value(e.created_by_name))
      .Set("created_at", now)
      .Set("updated_at", now);
  // event_at was already set from e.at, so a copy of it among the columns is skipped rather than
  // set twice.
  for (const auto& [column, value] : e.columns)
    if (column != "event_at") insert.Set(column, value);
  // A taken id affects no row and leaves the stored event as it was.
  return insert.OnConflictDoNothing({"id"}).Run(conn).affected > 0;
}

// Changes just the columns given, plus updated_at. Unlike InsertEvent it lets event_at through,
// and it doesn't look at deleted_at.
void UpdateEvent(db::Connection& conn, const std::string& id, const ColumnValues& columns) {
  db::Update update("voyage_events");
  update.Set("updated_at", NowIso());
  for (const auto& [column, value] : columns) update.Set(column, value);
  update.Where("id = ?", {id}).Run(conn);
}

void MarkDeleted(db::Connection& conn, const std::string& id) {
  std::string now = NowIso();
  // The deleted_at condition makes a repeated deletion keep the first deletion's time.
  conn.Query("UPDATE voyage_events SET deleted_at = ?, updated_at = ? WHERE id = ? AND deleted_at IS NULL", {now, now, id});
}

// ---- tracking links ----

std::optional<db::Row> TrackingLink(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  return First(conn.Query("SELECT * FROM voyage_tracking_links WHERE voyage_id = ? AND organization_id = ?", {voyage_id, org}));
}

void RecordTrackingShare(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                         const std::string& email, const std::string& user_id, const std::string& now) {
  // On a repeated share, created_by and created_at keep the first share's values; the null
  // revoked_at is among the updated columns, which is what reopens a revoked link.
  db::Insert("voyage_tracking_links")
      .Set("voyage_id", voyage_id)
      .Set("organization_id", org)
      .Set("email", email)
      .Set("last_shared_at", now)
      .Set("revoked_at", db::Value())
      .Set("created_by", user_id)
      .Set("created_at", now)
      .Set("updated_at", now)
      .OnConflictUpdate({"voyage_id"}, {"email", "last_shared_at", "revoked_at", "updated_at"})
      .Run(conn);
}

// Counts revoked tokens too, and one created exactly at `since`.
std::int64_t TokensIssuedSince(db::Connection& conn, const std::string& voyage_id, const std::string& since) {
  return conn.Query("SELECT COUNT(*) AS n FROM voyage_tracking_tokens WHERE voyage_id = ? AND created_at >= ?",
                    {voyage_id, since})
      .rows.at(0)["n"]
      .AsInt();
}

void InsertTrackingToken(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                         const std::string& token_hash, const std::string& sent_to, const std::string& expires_at,
                         const std::string& user_id) {
  conn.Query(
      "INSERT INTO voyage_tracking_tokens (id, organization_id, voyage_id, token_hash, sent_to, expires_at, created_by, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {NewUuid(), org, voyage_id, token_hash, sent_to, expires_at, user_id, NowIso()});
}

// Tokens already revoked keep their earlier time, whereas the link takes `now` on each marked
// call. Without `mark_link` the tokens end but the link's record is untouched.
void RevokeTrackingTokens(db::Connection& conn, const std::string& voyage_id, const std::string& now, bool mark_link) {
  conn.Query("UPDATE voyage_tracking_tokens SET revoked_at = ? WHERE voyage_id = ? AND revoked_at IS NULL", {now, voyage_id});
  if (mark_link)
    conn.Query("UPDATE voyage_tracking_links SET revoked_at = ?, updated_at = ? WHERE voyage_id = ?", {now, now, voyage_id});
}

}  // namespace halovarde::journal::store
