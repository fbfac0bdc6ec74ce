/*
 * Builds the SQL for position fixes, a boat's own AIS records and ingest keys, and turns result
 * rows back into typed values. Fixes go in through multi-row inserts that skip duplicates and come
 * back through one shared column list and row reader. AIS data is kept as one row per boat,
 * written by upsert. Keys are looked up by hash and revoked by timestamp, so a revoked row stays
 * in the table. The functions share no mutable state and work on the connection the caller passes
 * in.
 */
#include "positions/store.h"

#include "core/clock.h"
#include "core/db/statements.h"
#include "core/ids.h"

namespace halovarde::positions::store {

namespace {

// ReadFix looks these columns up by name, so a column it reads must stay in this list.
constexpr const char* kFixColumns =
    "source, latitude, longitude, speed_knots, course_deg, heading_deg, navigation_status, accuracy_m, received_at, "
    "voyage_id";
constexpr std::size_t kBatch = 32;
// The order is a contract with the append lambda in InsertFixes, which binds its values by
// position. A column added or moved here needs the same change there.
const std::vector<std::string> kInsertColumns = {
    "id",          "organization_id", "boat_id",     "voyage_id",         "source",     "latitude",    "longitude",
    "speed_knots", "course_deg",      "heading_deg", "navigation_status", "accuracy_m", "received_at", "created_at"};

// The multi-row INSERT for `rows` rows, prepared once per length.
std::string InsertFixesSql(std::size_t rows) {
  // One row's group: a first mark, then one more for each further column, which gives 14 marks for
  // the 14 columns.
  std::string marks = "(?";
  for (std::size_t i = 1; i < kInsertColumns.size(); ++i) marks += ", ?";
  marks += ")";
  std::string sql = "INSERT INTO boat_positions (";
  for (std::size_t i = 0; i < kInsertColumns.size(); ++i) sql += (i ? ", " : "") + kInsertColumns[i];
  sql += ") VALUES " + marks;
  for (std::size_t i = 1; i < rows; ++i) sql += ", " + marks;
  // A repeated fix is skipped without an error, also when both copies are in the same statement,
  // and the rest of the batch still goes in.
  return sql + " ON CONFLICT (boat_id, source, received_at) DO NOTHING";
}

// NULL stays an empty optional, so an unknown speed is not mistaken for a measured 0.
std::optional<double> OptDouble(const db::Value& v) {
  if (v.IsNull()) return std::nullopt;
  return v.AsDouble();
}
std::optional<int> OptInt(const db::Value& v) {
  if (v.IsNull()) return std::nullopt;
  return static_cast<int>(v.AsInt());
}

StoredFix ReadFix(const db::Row& r) {
  StoredFix f;
  f.source = r["source"].AsString();
  f.fix.latitude = r["latitude"].AsDouble();
  f.fix.longitude = r["longitude"].AsDouble();
  f.fix.sog_knots = OptDouble(r["speed_knots"]);
  f.fix.cog_deg = OptDouble(r["course_deg"]);
  f.fix.heading_deg = OptDouble(r["heading_deg"]);
  f.navigation_status = OptInt(r["navigation_status"]);
  f.accuracy_m = OptDouble(r["accuracy_m"]);
  // A received_at that does not parse becomes the default SystemTime; the row is kept, not
  // dropped.
  f.fix.at = ParseIso(r["received_at"].AsString()).value_or(SystemTime{});
  f.voyage_id = r["voyage_id"].AsOptString();
  return f;
}

std::vector<StoredFix> ReadFixes(const db::Result& result) {
  std::vector<StoredFix> out;
  out.reserve(result.rows.size());
  for (const auto& r : result.rows) out.push_back(ReadFix(r));
  return out;
}

// Fills IngestKey by position, so the values must follow the order of its members. Neighbouring
// members share a type, and a swapped pair would still compile.
IngestKey ReadKey(const db::Row& r) {
  return {r["id"].AsString(),           r["organization_id"].AsString(), r["boat_id"].AsString(),
          r["label"].AsOptString(),     r["created_at"].AsOptString(),   r["last_used_at"].AsOptString(),
          r["revoked_at"].AsOptString()};
}

}  // namespace

// Cuts the list into full batches of 32 and sends the remainder row by row, so just two statement
// texts are ever needed. With 70 fixes, two batches cover 64 and six single inserts follow. An
// empty list runs no statement and returns 0.
std::int64_t InsertFixes(db::Connection& conn, const std::string& org, const std::string& boat_id,
                         const std::vector<StoredFix>& fixes) {
  static const std::string kFull = InsertFixesSql(kBatch);
  static const std::string kOne = InsertFixesSql(1);
  const std::string now = NowIso();
  std::int64_t inserted = 0;
  std::size_t i = 0;
  // Adds one row's 14 values in the order of kInsertColumns. The id is new for each row, while
  // created_at is the same for the whole call.
  auto append = [&](db::Params& p, const StoredFix& f) {
    p.insert(p.end(), {NewUuid(), org, boat_id, f.voyage_id, f.source, f.fix.latitude, f.fix.longitude, f.fix.sog_knots,
                       f.fix.cog_deg, f.fix.heading_deg, f.navigation_status, f.accuracy_m, FormatIso(f.fix.at), now});
  };
  // Adding kBatch before comparing avoids the unsigned wrap that fixes.size() - kBatch would give
  // for a short list.
  for (; i + kBatch <= fixes.size(); i += kBatch) {
    db::Params p;
    p.reserve(kBatch * kInsertColumns.size());
    for (std::size_t j = i; j < i + kBatch; ++j) append(p, fixes[j]);
    inserted += conn.Query(kFull, p).affected;
  }
  // Carries on from the index the batch loop stopped at, so no fix is sent twice.
  for (; i < fixes.size(); ++i) {
    db::Params p;
    append(p, fixes[i]);
    inserted += conn.Query(kOne, p).affected;
  }
  return inserted;
}

// Runs one LIMIT 1 query per source. The result follows the order of RecordedSources(), not time,
// and a source without fixes adds no entry.
std::vector<StoredFix> LatestBySource(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  static const std::string kSql = std::string("SELECT ") + kFixColumns +
                                  " FROM boat_positions WHERE boat_id = ? AND source = ? AND organization_id = ? "
                                  "ORDER BY received_at DESC LIMIT 1";
  std::vector<StoredFix> out;
  for (const auto& source : RecordedSources())
    for (const auto& r : conn.Query(kSql, {boat_id, source, org}).rows) out.push_back(ReadFix(r));
  return out;
}

// The bound is inclusive: a fix received exactly at `since` is returned. The time is bound before
// the organisation, matching the order of the marks.
std::vector<StoredFix> FixesSince(db::Connection& conn, const std::string& org, const std::string& boat_id,
                                  const std::string& source, const std::string& since) {
  static const std::string kSql = std::string("SELECT ") + kFixColumns +
                                  " FROM boat_positions WHERE boat_id = ? AND source = ? AND received_at >= ? "
                                  "AND organization_id = ? ORDER BY received_at";
  return ReadFixes(conn.Query(kSql, {boat_id, source, since, org}));
}

// Fixes stored with a NULL voyage_id never match the comparison, so they belong to no voyage here.
std::vector<StoredFix> VoyageFixes(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                   const std::string& source) {
  static const std::string kSql = std::string("SELECT ") + kFixColumns +
                                  " FROM boat_positions WHERE voyage_id = ? AND source = ? AND organization_id = ? "
                                  "ORDER BY received_at";
  return ReadFixes(conn.Query(kSql, {voyage_id, source, org}));
}

// Asks only whether one row exists for each source, without loading the track. The order of the
// result is that of RecordedSources().
std::vector<std::string> VoyageSources(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  std::vector<std::string> out;
  for (const auto& source : RecordedSources())
    if (!conn.Query("SELECT 1 FROM boat_positions WHERE voyage_id = ? AND source = ? AND organization_id = ? LIMIT 1",
                    {voyage_id, source, org})
             .empty())
      out.push_back(source);
  return out;
}

// Upserts the row keyed by boat_id. A message carrying only a name and callsign updates those two,
// the MMSI and both timestamps, and leaves the other stored columns as they were.
void SaveOwnStatic(db::Connection& conn, const std::string& org, const std::string& boat_id, const std::string& mmsi,
                   const OwnStatic& s) {
  const std::string at = FormatIso(s.at);
  db::Insert insert("boat_ais_static");
  insert.Set("boat_id", boat_id).Set("organization_id", org).Set("mmsi", mmsi);
  std::vector<std::string> update = {"mmsi", "last_message_at"};
  // Adds a column to the insert and to the update list together, or to neither. Putting a null in
  // the update list would erase a value from an earlier message.
  auto put = [&](const char* column, db::Value v) {
    if (v.IsNull()) return;
    insert.Set(column, std::move(v));
    update.emplace_back(column);
  };
  put("name", s.name);
  put("callsign", s.callsign);
  put("eni", s.eni);
  put("imo", s.imo);
  put("ship_type_code", s.ship_type_code);
  put("inland_ship_type", s.inland_ship_type);
  put("hazard_cones", s.hazard_cones);
  put("length_meters", s.length_meters);
  put("beam_meters", s.beam_meters);
  put("draught_meters", s.draught_meters);
  put("loaded", s.loaded);
  // The class is a single character, stored as a string of length one.
  if (s.ais_class) put("ais_class", std::string(1, *s.ais_class));
  insert.Set("last_static_at", at).Set("last_message_at", at);
  update.emplace_back("last_static_at");
  insert.OnConflictUpdate({"boat_id"}, update).Run(conn);
}

// Unlike SaveOwnStatic, this sets the destination, draught and ETA without testing them for null,
// and it passes no update list of its own.
void SaveDeclaredVoyage(db::Connection& conn, const std::string& org, const std::string& boat_id,
                        const DeclaredVoyage& d) {
  db::Insert("boat_ais_declared_voyage")
      .Set("boat_id", boat_id)
      .Set("organization_id", org)
      .Set("destination_text", d.destination_text)
      .Set("draught_meters", d.draught_meters)
      .Set("eta_declared", d.eta_declared)
      .Set("updated_at", FormatIso(d.at))
      .OnConflictUpdate({"boat_id"})
      .Run(conn);
}

std::optional<db::Row> OwnStaticRow(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto r = conn.Query(
      "SELECT mmsi, name, callsign, imo, eni, ship_type_code, inland_ship_type, length_meters, "
      "beam_meters, draught_meters, hazard_cones, loaded, ais_class, last_static_at, last_message_at "
      "FROM boat_ais_static WHERE boat_id = ? AND organization_id = ?",
      {boat_id, org});
  if (r.empty()) return std::nullopt;
  return r.rows.front();
}

std::optional<db::Row> DeclaredVoyageRow(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto r = conn.Query(
      "SELECT destination_text, draught_meters, eta_declared, updated_at FROM boat_ais_declared_voyage "
      "WHERE boat_id = ? AND organization_id = ?",
      {boat_id, org});
  if (r.empty()) return std::nullopt;
  return r.rows.front();
}

// Empty in two cases: the boat has no static row, or the row's mmsi is NULL.
std::optional<std::string> OwnMmsi(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto row = OwnStaticRow(conn, org, boat_id);
  if (!row) return std::nullopt;
  return (*row)["mmsi"].AsOptString();
}

// The hash is a separate argument because IngestKey has no member for it, so the read functions
// cannot return it. The last_used_at and revoked_at members of `key` are not written. Without a
// created_at, the current time is used.
void InsertKey(db::Connection& conn, const IngestKey& key, const std::string& key_hash, const std::string& created_by) {
  db::Insert("boat_ingest_keys")
      .Set("id", key.id)
      .Set("organization_id", key.organization_id)
      .Set("boat_id", key.boat_id)
      .Set("key_hash", key_hash)
      .Set("label", key.label)
      .Set("created_by", created_by)
      .Set("created_at", key.created_at.value_or(NowIso()))
      .Run(conn);
}

// The hash alone selects the key; the returned row then tells the caller which organisation and
// boat it belongs to.
std::optional<IngestKey> FindLiveKey(db::Connection& conn, const std::string& key_hash) {
  auto r = conn.Query(
      "SELECT id, organization_id, boat_id, label, created_at, last_used_at, revoked_at "
      "FROM boat_ingest_keys WHERE key_hash = ? AND revoked_at IS NULL",
      {key_hash});
  if (r.empty()) return std::nullopt;
  return ReadKey(r.rows.front());
}

// Revoked keys are listed too. The id breaks ties, so keys created at the same instant keep a
// stable order.
std::vector<IngestKey> BoatKeys(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  std::vector<IngestKey> out;
  for (const auto& r : conn.Query("SELECT id, organization_id, boat_id, label, created_at, last_used_at, revoked_at "
                                  "FROM boat_ingest_keys WHERE boat_id = ? AND organization_id = ? "
                                  "ORDER BY created_at DESC, id",
                                  {boat_id, org})
                           .rows)
    out.push_back(ReadKey(r));
  return out;
}

// The revoked_at IS NULL condition keeps the first revocation time. A second call, or one naming
// another boat or organisation, changes no row and returns false.
bool RevokeKey(db::Connection& conn, const std::string& org, const std::string& boat_id, const std::string& key_id,
               const std::string& now) {
  return conn.Query(
                 "UPDATE boat_ingest_keys SET revoked_at = ? WHERE id = ? AND boat_id = ? AND organization_id = ? "
                 "AND revoked_at IS NULL",
                 {now, key_id, boat_id, org})
             .affected > 0;
}

// Matches on the id alone and reports nothing back; an unknown id updates no row.
void TouchKey(db::Connection& conn, const std::string& key_id, const std::string& now) {
  conn.Query("UPDATE boat_ingest_keys SET last_used_at = ? WHERE id = ?", {now, key_id});
}

}  // namespace halovarde::positions::store
