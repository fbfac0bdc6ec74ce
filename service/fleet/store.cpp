/*
 * Runs the fleet's SQL: each function binds its arguments to a statement and turns the rows it
 * gets into typed values, an absent row usually becoming an empty optional. Everything runs on the
 * caller's connection and no transaction is begun here, so changes made of several statements,
 * such as MakeCover or SaveCalibration, hold together only inside a transaction of the caller. A
 * look-up is inserted as pending, has its sources updated while it runs, and ends once, through
 * FinishLookup or CloseLookup. The second half of the code serves the reads other modules use and
 * shares the row helper of the first.
 */
#include "fleet/store.h"

#include <utility>

#include "core/clock.h"
#include "core/db/dialect.h"
#include "core/ids.h"
#include "fleet/fleet.h"

namespace halovarde::fleet::store {
namespace {

// The rows of a query, each mapped to its type.
template <typename Map>
auto Rows(db::Connection& conn, const std::string& sql, const db::Params& params, Map map) {
  // The element type is whatever `map` returns for a row, so ReadingOf gives a vector of Reading
  // and a lambda one of its own result type. A query without rows gives an empty vector.
  std::vector<decltype(map(std::declval<const db::Row&>()))> out;
  // The loop names the `rows` member directly, which keeps a temporary query result alive until
  // the loop ends. Going through a function that returns a reference into the result would not,
  // before C++23.
  for (const auto& r : conn.Query(sql, params).rows) out.push_back(map(r));
  return out;
}

// Ends with a space because callers append their own WHERE. The list must hold every column
// ReadingOf reads, since it finds them by name.
constexpr const char* kReadingColumns = "SELECT id, engine_id, hours, recorded_at, source, voyage_id FROM engine_readings ";

// Filled by position, so the order here must stay that of Reading's members. Several neighbours
// are strings, and a swap between them would still compile.
Reading ReadingOf(const db::Row& r) {
  return {r["id"].AsString(), r["engine_id"].AsString(), r["hours"].AsDouble(), r["recorded_at"].AsString(),
          r["source"].AsString(), r["voyage_id"].AsOptString()};
}

// The column of a code: one of two fixed names.
const char* ColumnOf(BoatCode code) { return code == BoatCode::kMmsi ? "mmsi" : "eni"; }

}  // namespace

// When several boats hold the code, the one created first is returned. An `exclude_boat_id` that
// names no boat excludes nothing, so one statement serves both creating a boat and completing one.
std::optional<BoatName> OwnBoatWithCode(db::Connection& conn, const std::string& org, BoatCode code,
                                        const std::string& value, const std::string& exclude_boat_id) {
  // A column name cannot be a bound parameter, so it is joined into the text. ColumnOf yields only
  // two literals, and the code's value itself stays bound.
  auto rows = conn.Query(std::string("SELECT id, name FROM boats WHERE organization_id = ? AND ") + ColumnOf(code) +
                             " = ? AND deleted_at IS NULL AND id <> ? ORDER BY created_at LIMIT 1",
                         {org, value, exclude_boat_id});
  if (rows.empty()) return std::nullopt;
  return BoatName{rows.rows[0]["id"].AsString(), rows.rows[0]["name"].AsString()};
}

// Unlike OwnBoatWithCode, sold and scrapped boats do not count, so a code is free again once its
// former owner has let the boat go. Only a yes or no is returned, so no detail of the other
// organisation's boat reaches the caller.
bool CodeClaimedElsewhere(db::Connection& conn, const std::string& org, BoatCode code, const std::string& value) {
  return !conn.Query(std::string("SELECT 1 AS claimed FROM boats WHERE organization_id <> ? AND ") + ColumnOf(code) +
                         " = ? AND deleted_at IS NULL AND status NOT IN ('sold', 'scrapped') LIMIT 1",
                     {org, value})
              .empty();
}

// An unknown analysis, a deleted one and one of another organisation all give nothing, and the
// caller cannot tell them apart.
std::optional<std::string> AnalysisDocumentUrl(db::Connection& conn, const std::string& org,
                                               const std::string& analysis_id) {
  auto rows = conn.Query(
      "SELECT source_document_url FROM boat_analyses WHERE id = ? AND organization_id = ? AND deleted_at IS NULL",
      {analysis_id, org});
  if (rows.empty()) return std::nullopt;
  return rows.rows[0]["source_document_url"].AsString();
}

bool InlandTypeUnknown(db::Connection& conn, const std::string& code) {
  // The list belongs to the reference data; an empty list (not loaded) accepts every code.
  auto found = conn.Query(
      "SELECT (SELECT COUNT(*) FROM ref_inland_ship_types) AS listed, "
      "(SELECT COUNT(*) FROM ref_inland_ship_types WHERE code = ?) AS known",
      {code});
  // Two counts without a FROM always make exactly one row, so no check for an empty result is
  // needed. With 40 types listed and 0 matching the answer is true; with 0 listed it is false
  // whatever the code.
  return found.rows[0]["listed"].AsInt() > 0 && found.rows[0]["known"].AsInt() == 0;
}

std::string OrganizationName(db::Connection& conn, const std::string& org) {
  auto rows = conn.Query("SELECT name FROM organizations WHERE id = ?", {org});
  return rows.empty() ? std::string() : rows.rows[0]["name"].AsString();
}

std::string InsertAnalysis(db::Connection& conn, const std::string& org, const std::string& storage_key,
                           const std::string& document_url, const std::string& extracted, const std::string& user_id) {
  // The clock is read once, so created_at and updated_at of a new row are equal.
  std::string id = NewUuid(), now = NowIso();
  conn.Query("INSERT INTO boat_analyses (id, organization_id, storage_key, source_document_url, extracted, created_by, "
             "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {id, org, storage_key, document_url, extracted, user_id, now, now});
  return id;
}

// Deliveries of the same date come in the order they were entered.
std::vector<Delivery> DeliveriesOfBoat(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  return Rows(conn,
              "SELECT delivery_date, waste_type, quantity, unit, station_name, location, confirmation_reference, "
              "station_stamped FROM oil_waste_deliveries WHERE boat_id = ? AND organization_id = ? "
              "AND deleted_at IS NULL ORDER BY delivery_date, created_at",
              {boat_id, org}, [](const db::Row& r) {
                // Quantities are passed on as stored, each with its own unit. Nothing is
                // converted, so they cannot be added up without looking at `unit`.
                return Delivery{r["delivery_date"].AsString(), r["waste_type"].AsString(), r["quantity"].AsDouble(),
                                r["unit"].AsString(), r["station_name"].AsString(), r["location"].AsString(),
                                r["confirmation_reference"].AsString(), r["station_stamped"].AsBool()};
              });
}

namespace {

// Already holds the first two parameters and the live filter. Callers append to it and must bind
// the boat, then the organisation, before any parameter of their own.
constexpr const char* kPhotoColumns =
    "SELECT id, storage_key, caption, is_cover, content_type, created_at FROM boat_photos "
    "WHERE boat_id = ? AND organization_id = ? AND deleted_at IS NULL ";

// Follows the member order of Photo, not that of the SELECT, where is_cover comes before
// content_type. The two may differ because the columns are read by name.
Photo PhotoOf(const db::Row& r) {
  return {r["id"].AsString(), r["storage_key"].AsString(), r["caption"].AsOptString(), r["content_type"].AsOptString(),
          r["is_cover"].AsBool(), r["created_at"].AsString()};
}

}  // namespace

// The id comes last in the order so that photos created at the same instant keep a stable place
// from one read to the next.
std::vector<Photo> PhotosOfBoat(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  return Rows(conn, std::string(kPhotoColumns) + "ORDER BY is_cover DESC, created_at, id", {boat_id, org}, PhotoOf);
}

// The boat is part of the match: a photo of another boat is not found, even within the same
// organisation.
std::optional<Photo> FindPhoto(db::Connection& conn, const std::string& org, const std::string& boat_id,
                               const std::string& photo_id) {
  auto rows = conn.Query(std::string(kPhotoColumns) + "AND id = ?", {boat_id, org, photo_id});
  if (rows.empty()) return std::nullopt;
  return PhotoOf(rows.rows[0]);
}

// Writes `is_cover` as given and leaves the boat's other photos alone. As a unique index keeps one
// cover, true is for a boat that has none at that moment.
std::string InsertPhoto(db::Connection& conn, const std::string& org, const std::string& boat_id,
                        const std::string& storage_key, const std::string& content_type, const db::Value& caption,
                        bool is_cover, const std::string& user_id) {
  std::string id = NewUuid(), now = NowIso();
  conn.Query("INSERT INTO boat_photos (id, organization_id, boat_id, storage_key, content_type, caption, is_cover, "
             "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, org, boat_id, storage_key, content_type, caption, is_cover, user_id, now, now});
  return id;
}

// A null `caption` removes the text. An id that matches no photo of the organisation changes
// nothing and is not reported.
void SetPhotoCaption(db::Connection& conn, const std::string& org, const std::string& photo_id, const db::Value& caption) {
  conn.Query("UPDATE boat_photos SET caption = ?, updated_at = ? WHERE id = ? AND organization_id = ?",
             {caption, NowIso(), photo_id, org});
}

void MakeCover(db::Connection& conn, const std::string& org, const std::string& boat_id, const std::string& photo_id) {
  std::string now = NowIso();
  // The photo itself is spared by `id <> ?`, so marking the present cover again never takes its
  // mark away in between. Testing is_cover leaves updated_at alone on photos that were not the
  // cover.
  conn.Query("UPDATE boat_photos SET is_cover = FALSE, updated_at = ? WHERE boat_id = ? AND organization_id = ? "
             "AND is_cover = TRUE AND id <> ?",
             {now, boat_id, org, photo_id});
  // Matches by id and organisation, not by boat, so the caller must already know that the photo is
  // a live one of `boat_id`, which FindPhoto can tell.
  conn.Query("UPDATE boat_photos SET is_cover = TRUE, updated_at = ? WHERE id = ? AND organization_id = ?",
             {now, photo_id, org});
}

void ClearCover(db::Connection& conn, const std::string& org, const std::string& photo_id) {
  conn.Query("UPDATE boat_photos SET is_cover = FALSE, updated_at = ? WHERE id = ? AND organization_id = ?",
             {NowIso(), photo_id, org});
}

// The row and its storage key stay. No other photo is promoted: after the cover is deleted the
// boat has none, and PhotosOfBoat starts with the oldest photo.
void DeletePhoto(db::Connection& conn, const std::string& org, const std::string& photo_id) {
  std::string now = NowIso();
  conn.Query("UPDATE boat_photos SET deleted_at = ?, is_cover = FALSE, updated_at = ? WHERE id = ? AND organization_id = ?",
             {now, now, photo_id, org});
}

// The comparison is strict, and `before` must be written in the same form as created_at. Running
// look-ups go too if they are old enough; a later FinishLookup then matches no row and does
// nothing.
void PurgeLookups(db::Connection& conn, const std::string& org, const std::string& before) {
  conn.Query("DELETE FROM boat_lookups WHERE organization_id = ? AND created_at < ?", {org, before});
}

// The draft, its sources and the warnings start as empty JSON texts rather than NULL, so a poll
// made before any source has answered still reads valid JSON. The times come from the caller,
// which keeps the deadline and the creation date on one clock reading if it took them together.
void InsertLookup(db::Connection& conn, const std::string& org, const NewLookup& l) {
  conn.Query("INSERT INTO boat_lookups (id, organization_id, user_id, mmsi, eni, boat_id, sources, draft, draft_sources, "
             "warnings, done, error, deadline_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, '{}', '{}', '[]', "
             "FALSE, NULL, ?, ?, ?)",
             {l.id, org, l.user_id, l.mmsi, l.eni, l.boat_id, l.sources, l.deadline_at, l.created_at, l.created_at});
}

// The deadline is returned, not applied: an overdue look-up still reads as not done until
// CloseLookup is called.
std::optional<db::Row> FindLookup(db::Connection& conn, const std::string& org, const std::string& id) {
  auto rows = conn.Query(
      "SELECT id, mmsi, eni, boat_id, sources, draft, draft_sources, warnings, done, error, deadline_at FROM boat_lookups "
      "WHERE id = ? AND organization_id = ?",
      {id, org});
  if (rows.empty()) return std::nullopt;
  return rows.rows[0];
}

// The test on `done` drops a progress report that arrives late, so it cannot put a source back to
// pending after the look-up has ended.
void UpdateLookupSources(db::Connection& conn, const std::string& id, const std::string& sources) {
  conn.Query("UPDATE boat_lookups SET sources = ?, updated_at = ? WHERE id = ? AND done = FALSE", {sources, NowIso(), id});
}

// The test on `done` and the write are one statement, so when the job and a poll past the deadline
// both try to end the look-up, the first wins and the other changes no row. A result that comes
// after CloseLookup is therefore dropped.
void FinishLookup(db::Connection& conn, const std::string& org, const std::string& id, const LookupResult& r) {
  conn.Query("UPDATE boat_lookups SET sources = ?, draft = ?, draft_sources = ?, warnings = ?, done = TRUE, error = ?, "
             "updated_at = ? WHERE id = ? AND organization_id = ? AND done = FALSE",
             {r.sources, r.draft, r.draft_sources, r.warnings, r.error, NowIso(), id, org});
}

// Touches neither the draft nor the warnings nor the error. Only FinishLookup fills these, so a
// look-up closed this way keeps the empty values InsertLookup gave it.
void CloseLookup(db::Connection& conn, const std::string& org, const std::string& id, const std::string& sources) {
  conn.Query("UPDATE boat_lookups SET sources = ?, done = TRUE, updated_at = ? WHERE id = ? AND organization_id = ? "
             "AND done = FALSE",
             {sources, NowIso(), id, org});
}

// Setting updated_at to itself changes no value but is still a write, which is what takes the row
// lock. The answer relies on `affected` counting the rows matched, not the rows whose content
// changed. Call it before reading the neighbouring readings, or two transactions could check
// against the same state.
bool TouchEngine(db::Connection& conn, const std::string& org, const std::string& engine_id) {
  return conn
             .Query("UPDATE boat_engines SET updated_at = updated_at WHERE id = ? AND organization_id = ? "
                    "AND deleted_at IS NULL",
                    {engine_id, org})
             .affected > 0;
}

// Only takes marks away; marking `except_id` is left to the caller. The test on is_main keeps
// updated_at unchanged on the boat's other engines.
void ClearMainEngine(db::Connection& conn, const std::string& org, const std::string& boat_id,
                     const std::string& except_id) {
  conn.Query("UPDATE boat_engines SET is_main = FALSE, updated_at = ? WHERE boat_id = ? AND organization_id = ? "
             "AND id <> ? AND is_main = TRUE",
             {NowIso(), boat_id, org, except_id});
}

// An archived engine drops out of InstalledEngines, CountingEngines and MainEngineHours, while its
// row and its readings stay.
void ArchiveEngine(db::Connection& conn, const std::string& org, const std::string& engine_id) {
  std::string now = NowIso();
  conn.Query("UPDATE boat_engines SET archived_at = ?, is_main = FALSE, updated_at = ? WHERE id = ? AND organization_id = ?",
             {now, now, engine_id, org});
}

void LinkReplacement(db::Connection& conn, const std::string& org, const std::string& old_id,
                     const std::string& new_id) {
  // The old engine points forward to the new one, and the next statement points the new one back.
  // Both are needed in one transaction, or the chain could be followed in one direction only.
  conn.Query("UPDATE boat_engines SET replaced_by_engine_id = ? WHERE id = ? AND organization_id = ?",
             {new_id, old_id, org});
  conn.Query("UPDATE boat_engines SET replaces_engine_id = ? WHERE id = ? AND organization_id = ?",
             {old_id, new_id, org});
}

std::vector<InstalledEngine> InstalledEngines(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  // Keeps a NULL power apart from a power of 0, so an engine whose power was not entered does not
  // pass for one without any.
  auto number = [](const db::Value& v) { return v.IsNull() ? std::nullopt : std::optional(v.AsDouble()); };
  return Rows(conn,
              "SELECT is_propulsion, is_main, power_hp, power_kw, brand, model FROM boat_engines WHERE boat_id = ? AND "
              "organization_id = ? AND deleted_at IS NULL AND archived_at IS NULL ORDER BY is_main DESC, created_at",
              {boat_id, org}, [&](const db::Row& r) {
                return InstalledEngine{r["is_propulsion"].AsBool(), r["is_main"].AsBool(), number(r["power_hp"]),
                                       number(r["power_kw"]), r["brand"].AsOptString(), r["model"].AsOptString()};
              });
}

// A live boat with no engine details gives a value whose four members are empty, which is not the
// same as no value, the answer for a boat that was not found.
std::optional<BoatEngineFields> FindBoatEngineFields(db::Connection& conn, const std::string& org,
                                                     const std::string& boat_id) {
  auto rows = conn.Query(
      "SELECT engine_brand, engine_model, engine_power_hp, engine_power_kw FROM boats "
      "WHERE id = ? AND organization_id = ? AND deleted_at IS NULL",
      {boat_id, org});
  if (rows.empty()) return std::nullopt;
  const auto& r = rows.rows[0];
  auto number = [](const db::Value& v) { return v.IsNull() ? std::nullopt : std::optional(v.AsDouble()); };
  return BoatEngineFields{r["engine_brand"].AsOptString(), r["engine_model"].AsOptString(),
                          number(r["engine_power_hp"]), number(r["engine_power_kw"])};
}

std::optional<StoredCalibration> FindCalibration(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto rows = conn.Query(
      "SELECT factor, voyages_used, refills_used, expected_accuracy_pct, std_dev_pct, real_liters, estimated_liters, "
      "calibrated_at FROM consumption_calibrations WHERE boat_id = ? AND organization_id = ?",
      {boat_id, org});
  if (rows.empty()) return std::nullopt;
  const auto& r = rows.rows[0];
  StoredCalibration out;
  out.values.factor = r["factor"].AsDouble();
  out.values.voyages_used = static_cast<int>(r["voyages_used"].AsInt());
  out.values.refills_used = static_cast<int>(r["refills_used"].AsInt());
  out.values.expected_accuracy_pct = r["expected_accuracy_pct"].AsDouble();
  // Left at the default of Calibration when the column is NULL, so a missing deviation is not read
  // as a number.
  if (!r["std_dev_pct"].IsNull()) out.values.std_dev_pct = r["std_dev_pct"].AsDouble();
  out.values.real_liters = r["real_liters"].AsDouble();
  out.values.estimated_liters = r["estimated_liters"].AsDouble();
  out.calibrated_at = r["calibrated_at"].AsString();
  return out;
}

void SaveCalibration(db::Connection& conn, const std::string& org, const std::string& boat_id,
                     const consumption::Calibration& c) {
  // Deleting first leaves one row for the boat, which FindCalibration counts on as it takes the
  // first row it gets. Without a transaction around both statements, a failed insert would lose
  // the former calibration.
  conn.Query("DELETE FROM consumption_calibrations WHERE boat_id = ? AND organization_id = ?", {boat_id, org});
  conn.Query(
      "INSERT INTO consumption_calibrations (boat_id, organization_id, factor, voyages_used, refills_used, "
      "expected_accuracy_pct, std_dev_pct, real_liters, estimated_liters, calibrated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {boat_id, org, c.factor, c.voyages_used, c.refills_used, c.expected_accuracy_pct, c.std_dev_pct, c.real_liters,
       c.estimated_liters, NowIso()});
}

// `until` is compared with recorded_at and must be in the same form. With 1200 h and 1205 h both
// recorded at 08:00, asking until 08:00 gives 1205, as counters run upwards.
std::optional<Reading> LastReadingAt(db::Connection& conn, const std::string& engine_id, const std::string& until) {
  auto rows = conn.Query(std::string(kReadingColumns) +
                             "WHERE engine_id = ? AND recorded_at <= ? ORDER BY recorded_at DESC, hours DESC LIMIT 1",
                         {engine_id, until});
  if (rows.empty()) return std::nullopt;
  return ReadingOf(rows.rows[0]);
}

// Takes over exactly where LastReadingAt stops, one using `<=` and the other `>`, so no reading
// falls on both sides. With 1200 h on the 1st and 1250 h on the 10th, a date of the 5th gives 1200
// before and 1250 after, the range a new reading has to fit.
std::optional<double> LowestReadingAfter(db::Connection& conn, const std::string& engine_id, const std::string& at) {
  auto rows = conn.Query("SELECT MIN(hours) AS hours FROM engine_readings WHERE engine_id = ? AND recorded_at > ?",
                         {engine_id, at});
  // MIN over no rows still returns one row, holding NULL, so the value is tested and not the
  // number of rows.
  if (rows.rows[0]["hours"].IsNull()) return std::nullopt;
  return rows.rows[0]["hours"].AsDouble();
}

// `reading.id` is ignored and a new one is made. A reading outside any voyage carries an empty
// `voyage_id`.
std::string InsertReading(db::Connection& conn, const std::string& org, const Reading& reading,
                          const std::string& user_id) {
  std::string id = NewUuid();
  conn.Query("INSERT INTO engine_readings (id, organization_id, engine_id, hours, recorded_at, source, voyage_id, "
             "created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, org, reading.engine_id, reading.hours, reading.recorded_at, reading.source, reading.voyage_id, user_id,
              NowIso()});
  return id;
}

// The rows are really deleted, not marked. Matching the source lets a voyage's start reading be
// replaced without losing its end reading, and readings entered without a voyage never match,
// since NULL equals nothing.
void DeleteVoyageReadings(db::Connection& conn, const std::string& engine_id, const std::string& voyage_id,
                          const std::string& source) {
  conn.Query("DELETE FROM engine_readings WHERE engine_id = ? AND voyage_id = ? AND source = ?",
             {engine_id, voyage_id, source});
}

std::optional<Reading> FindReading(db::Connection& conn, const std::string& reading_id) {
  auto rows = conn.Query(std::string(kReadingColumns) + "WHERE id = ?", {reading_id});
  if (rows.empty()) return std::nullopt;
  return ReadingOf(rows.rows[0]);
}

// The limit cuts off the oldest readings, so the last element is not necessarily the engine's
// first reading.
std::vector<Reading> ReadingsOfEngine(db::Connection& conn, const std::string& org, const std::string& engine_id) {
  return Rows(conn,
              std::string(kReadingColumns) +
                  "WHERE engine_id = ? AND organization_id = ? ORDER BY recorded_at DESC, hours DESC LIMIT 500",
              {engine_id, org}, ReadingOf);
}

std::vector<CompatibleItem> CompatibleItems(db::Connection& conn, const std::string& org,
                                            const std::string& equipment_id) {
  return Rows(conn,
              "SELECT item_id, recommended_quantity FROM equipment_compatible_items "
              "WHERE equipment_id = ? AND organization_id = ? ORDER BY created_at, item_id",
              {equipment_id, org},
              [](const db::Row& r) { return CompatibleItem{r["item_id"].AsString(), r["recommended_quantity"].AsDouble()}; });
}

// Serves a first link and a changed quantity alike: the false that RemoveCompatibleItem returns
// for an item not linked yet is ignored. With A, B and C linked, setting A again gives B, C, A.
void SetCompatibleItem(db::Connection& conn, const std::string& org, const std::string& equipment_id,
                       const std::string& item_id, double quantity) {
  // Deleted and inserted again, so the item moves to the end of the list as when first linked.
  RemoveCompatibleItem(conn, org, equipment_id, item_id);
  conn.Query("INSERT INTO equipment_compatible_items (equipment_id, item_id, organization_id, recommended_quantity, "
             "created_at) VALUES (?, ?, ?, ?, ?)",
             {equipment_id, item_id, org, quantity, NowIso()});
}

bool RemoveCompatibleItem(db::Connection& conn, const std::string& org, const std::string& equipment_id,
                          const std::string& item_id) {
  return conn.Query("DELETE FROM equipment_compatible_items WHERE equipment_id = ? AND item_id = ? AND organization_id = ?",
                    {equipment_id, item_id, org})
             .affected > 0;
}

}  // namespace halovarde::fleet::store

// The public reads of fleet/fleet.h.
namespace halovarde::fleet {
namespace {

// Used where a missing measure must stay distinct from 0, such as a beam never entered or an
// engine without readings.
std::optional<double> OptionalNumber(const db::Value& v) {
  if (v.IsNull()) return std::nullopt;
  return v.AsDouble();
}

}  // namespace

// The status is not looked at, so a sold or scrapped boat still exists here; a deleted one does
// not.
bool BoatExists(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  return !conn.Query("SELECT 1 FROM boats WHERE id = ? AND organization_id = ? AND deleted_at IS NULL", {boat_id, org})
              .empty();
}

namespace {
// Reads by name, so a query may select more columns around these four, as BoatsWithMmsi does with
// the organisation.
BoatIdentity ReadIdentity(const db::Row& r) {
  return {r["id"].AsString(), r["name"].AsString(), r["boat_type"].AsString(), r["mmsi"].AsOptString()};
}
}  // namespace

std::vector<BoatIdentity> LiveBoats(db::Connection& conn, const std::string& org) {
  std::vector<BoatIdentity> out;
  for (const auto& r : conn.Query("SELECT id, name, boat_type, mmsi FROM boats WHERE organization_id = ? AND "
                                  "deleted_at IS NULL ORDER BY name, id",
                                  {org})
                           .rows)
    out.push_back(ReadIdentity(r));
  return out;
}

std::optional<BoatIdentity> FindBoatIdentity(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto r = conn.Query("SELECT id, name, boat_type, mmsi FROM boats WHERE id = ? AND organization_id = ? AND "
                      "deleted_at IS NULL",
                      {boat_id, org});
  if (r.empty()) return std::nullopt;
  return ReadIdentity(r.rows.front());
}

// Covers all organisations in one read, each boat paired with the id of its organisation. The
// order keeps an organisation's boats together, and an MMSI held in two organisations appears once
// for each.
std::vector<std::pair<std::string, BoatIdentity>> BoatsWithMmsi(db::Connection& conn) {
  std::vector<std::pair<std::string, BoatIdentity>> out;
  for (const auto& r : conn.Query("SELECT organization_id, id, name, boat_type, mmsi FROM boats WHERE mmsi IS NOT NULL "
                                  "AND mmsi <> '' AND deleted_at IS NULL ORDER BY organization_id, id")
                           .rows)
    out.emplace_back(r["organization_id"].AsString(), ReadIdentity(r));
  return out;
}

void LockBoat(db::Connection& conn, const std::string& boat_id) {
  db::LockRow(conn, "boats", boat_id);
}

// An id that is unknown or belongs to another organisation is simply missing from the map, and a
// repeated id gives one entry. Deleted boats are included, so old records can still show a name.
// An empty list runs no query.
std::map<std::string, BoatSummary> BoatSummaries(db::Connection& conn, const std::string& org,
                                                 const std::vector<std::string>& ids) {
  // The ids go in batches of a fixed size, the last one padded with its first id, so one
  // statement (prepared once) serves every list length.
  constexpr std::size_t kBatch = 50;
  // Built once, on the first call, even if several threads arrive together. It holds 51
  // parameters: the organisation and 50 ids.
  static const std::string kSql = [] {
    std::string marks = "?";
    for (std::size_t i = 1; i < kBatch; ++i) marks += ", ?";
    return "SELECT id, name, eni, boat_type FROM boats WHERE organization_id = ? AND id IN (" + marks + ")";
  }();
  std::map<std::string, BoatSummary> out;
  for (std::size_t start = 0; start < ids.size(); start += kBatch) {
    db::Params params{org};
    // Every position must be filled to match the 51 marks. For 120 ids the batches start at 0, 50
    // and 100; the last has 20 real ids and 30 copies of ids[100], which add no rows because IN
    // matches a row once.
    for (std::size_t i = 0; i < kBatch; ++i) params.emplace_back(ids[start + i < ids.size() ? start + i : start]);
    // Read by position here, so the SELECT list in kSql and the members of BoatSummary must keep
    // the same order.
    for (const auto& r : conn.Query(kSql, params).rows)
      out[r[0].AsString()] = {r[0].AsString(), r[1].AsString(), r[2].AsString(), r[3].AsString()};
  }
  return out;
}

// Deleted boats are found as well, unlike in FindBoatIdentity.
std::optional<BoatDimensions> FindBoatDimensions(db::Connection& conn, const std::string& org,
                                                 const std::string& boat_id) {
  auto rows = conn.Query(
      "SELECT length_overall, beam_overall, draft_max, height_above_keel_cm, cargo_capacity_table FROM boats "
      "WHERE id = ? AND organization_id = ?",
      {boat_id, org});
  if (rows.empty()) return std::nullopt;
  const auto& r = rows.rows[0];
  // Nothing is converted: the height stays in centimetres beside lengths in metres. Named
  // initialisers must follow the order in which BoatDimensions declares its members.
  return BoatDimensions{.length_m = OptionalNumber(r["length_overall"]),
                        .beam_m = OptionalNumber(r["beam_overall"]),
                        .draught_max_m = OptionalNumber(r["draft_max"]),
                        .height_above_keel_cm = OptionalNumber(r["height_above_keel_cm"]),
                        .cargo_capacity_table = r["cargo_capacity_table"].AsString()};
}

// The hours come from a subquery, so an engine without readings stays in the list with empty
// hours, where a plain join would drop it. They are the highest ever read, not the most recent:
// 1200 followed by 1180 gives 1200.
std::vector<CountingEngine> CountingEngines(db::Connection& conn, const std::string& org,
                                            const std::string& boat_id) {
  return store::Rows(conn,
                     "SELECT e.id, e.label, e.is_main, (SELECT MAX(hours) FROM engine_readings er "
                     "WHERE er.engine_id = e.id) AS last_hours FROM boat_engines e "
                     "WHERE e.boat_id = ? AND e.organization_id = ? AND e.deleted_at IS NULL "
                     "AND e.archived_at IS NULL AND e.tracks_hours = TRUE ORDER BY e.created_at",
                     {boat_id, org}, [](const db::Row& r) {
                       return CountingEngine{r["id"].AsString(), r["label"].AsString(), r["is_main"].AsBool(),
                                             OptionalNumber(r["last_hours"])};
                     });
}

// MAX gives NULL both when the boat has no main engine and when that engine has no readings, so
// either case returns nothing. Unlike CountingEngines, this does not ask whether the engine tracks
// hours.
std::optional<double> MainEngineHours(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto rows = conn.Query(
      "SELECT MAX(er.hours) AS h FROM engine_readings er JOIN boat_engines e ON e.id = er.engine_id "
      "WHERE e.boat_id = ? AND e.organization_id = ? AND e.is_main = TRUE AND e.deleted_at IS NULL "
      "AND e.archived_at IS NULL",
      {boat_id, org});
  if (rows.empty()) return std::nullopt;
  return OptionalNumber(rows.rows[0]["h"]);
}

}  // namespace halovarde::fleet
