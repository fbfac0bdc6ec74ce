// The positions subsystem's SQL behind typed functions: fixes, the own AIS data and the relays'
// ingest keys. Every read is scoped by organisation.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "positions/ingest.h"
#include "positions/sources.h"

namespace halovarde::positions::store {

// Inserts the fixes of one boat (batched statements on the caller's transaction); a fix whose
// boat, source and instant are recorded already is left out. Returns how many were inserted.
std::int64_t InsertFixes(db::Connection& conn, const std::string& org, const std::string& boat_id,
                         const std::vector<StoredFix>& fixes);

// The latest fix of each recorded source of the boat.
std::vector<StoredFix> LatestBySource(db::Connection& conn, const std::string& org, const std::string& boat_id);
// The source's fixes of the boat from `since` on, in time order.
std::vector<StoredFix> FixesSince(db::Connection& conn, const std::string& org, const std::string& boat_id,
                                  const std::string& source, const std::string& since);
// The voyage's fixes of one source in time order.
std::vector<StoredFix> VoyageFixes(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                   const std::string& source);
// The recorded sources the voyage has fixes of, best first.
std::vector<std::string> VoyageSources(db::Connection& conn, const std::string& org, const std::string& voyage_id);

// ---- Own AIS data ----

// Merges the members present into the boat's record (created on the first message).
void SaveOwnStatic(db::Connection& conn, const std::string& org, const std::string& boat_id, const std::string& mmsi,
                   const OwnStatic& s);
void SaveDeclaredVoyage(db::Connection& conn, const std::string& org, const std::string& boat_id,
                        const DeclaredVoyage& d);
std::optional<db::Row> OwnStaticRow(db::Connection& conn, const std::string& org, const std::string& boat_id);
std::optional<db::Row> DeclaredVoyageRow(db::Connection& conn, const std::string& org, const std::string& boat_id);
// The MMSI the boat's own transponder sent last, when any.
std::optional<std::string> OwnMmsi(db::Connection& conn, const std::string& org, const std::string& boat_id);

// ---- Ingest keys ----

struct IngestKey {
  std::string id, organization_id, boat_id;
  std::optional<std::string> label, created_at, last_used_at, revoked_at;
};
void InsertKey(db::Connection& conn, const IngestKey& key, const std::string& key_hash, const std::string& created_by);
// The live (not revoked) key of that hash.
std::optional<IngestKey> FindLiveKey(db::Connection& conn, const std::string& key_hash);
// The boat's keys, newest first.
std::vector<IngestKey> BoatKeys(db::Connection& conn, const std::string& org, const std::string& boat_id);
// True when a live key of the boat was revoked now.
bool RevokeKey(db::Connection& conn, const std::string& org, const std::string& boat_id, const std::string& key_id,
               const std::string& now);
void TouchKey(db::Connection& conn, const std::string& key_id, const std::string& now);

}  // namespace halovarde::positions::store
