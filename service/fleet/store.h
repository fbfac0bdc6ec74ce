// The fleet's named SQL behind typed functions: the only fleet file that writes SQL besides the
// resource descriptions the resource engine serves. Every function is scoped by organisation
// where its table has one; none checks permissions (the routes do).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "fleet/consumption_model.h"

namespace halovarde::fleet::store {

// --- boats ---

// The identity codes a boat is known by.
enum class BoatCode { kMmsi, kEni };

struct BoatName {
  std::string id, name;
};

// The organisation's first live boat (any status) holding this code, other than `exclude_boat_id`.
std::optional<BoatName> OwnBoatWithCode(db::Connection& conn, const std::string& org, BoatCode code,
                                        const std::string& value, const std::string& exclude_boat_id);

// True when an active (neither sold nor scrapped) live boat of another organisation holds the code.
bool CodeClaimedElsewhere(db::Connection& conn, const std::string& org, BoatCode code, const std::string& value);

// The stored data-sheet document of a live analysis of the organisation.
std::optional<std::string> AnalysisDocumentUrl(db::Connection& conn, const std::string& org,
                                               const std::string& analysis_id);

// True when the inland ship type list is loaded and does not hold `code`.
bool InlandTypeUnknown(db::Connection& conn, const std::string& code);

// The organisation's name (the operator printed on the oil-waste booklet); empty when unknown.
std::string OrganizationName(db::Connection& conn, const std::string& org);

// --- data-sheet analyses (boat_analyses) ---

// Stores an analysis with a new id (returned); `extracted` is JSON text.
std::string InsertAnalysis(db::Connection& conn, const std::string& org, const std::string& storage_key,
                           const std::string& document_url, const std::string& extracted, const std::string& user_id);

// --- oil-waste deliveries (oil_waste_deliveries) ---

struct Delivery {
  std::string delivery_date, waste_type;
  double quantity = 0;
  std::string unit, station_name, location, confirmation_reference;
  bool station_stamped = false;
};

// The boat's live deliveries in date order.
std::vector<Delivery> DeliveriesOfBoat(db::Connection& conn, const std::string& org, const std::string& boat_id);

// --- photos (boat_photos) ---

struct Photo {
  std::string id, storage_key;
  std::optional<std::string> caption, content_type;
  bool is_cover = false;
  std::string created_at;
};

// The boat's live photos, the cover first, then in the order they were added.
std::vector<Photo> PhotosOfBoat(db::Connection& conn, const std::string& org, const std::string& boat_id);
std::optional<Photo> FindPhoto(db::Connection& conn, const std::string& org, const std::string& boat_id,
                               const std::string& photo_id);
// Stores a photo with a new id (returned).
std::string InsertPhoto(db::Connection& conn, const std::string& org, const std::string& boat_id,
                        const std::string& storage_key, const std::string& content_type, const db::Value& caption,
                        bool is_cover, const std::string& user_id);
void SetPhotoCaption(db::Connection& conn, const std::string& org, const std::string& photo_id, const db::Value& caption);
// Clears the boat's cover first, then marks this photo (a unique index keeps one cover).
void MakeCover(db::Connection& conn, const std::string& org, const std::string& boat_id, const std::string& photo_id);
void ClearCover(db::Connection& conn, const std::string& org, const std::string& photo_id);
// Soft deletion; a deleted photo is no cover.
void DeletePhoto(db::Connection& conn, const std::string& org, const std::string& photo_id);

// --- register look-ups (boat_lookups; JSON members kept as their texts) ---

struct NewLookup {
  std::string id, user_id;
  std::optional<std::string> mmsi, eni;
  std::string boat_id, sources, deadline_at, created_at;
};

struct LookupResult {
  std::string sources, draft, draft_sources, warnings;
  db::Value error;  // text or null
};

// Forgets the organisation's look-ups created before `before`.
void PurgeLookups(db::Connection& conn, const std::string& org, const std::string& before);
// Stores a pending look-up (empty draft, no warnings).
void InsertLookup(db::Connection& conn, const std::string& org, const NewLookup& lookup);
// The look-up's row (id, mmsi, eni, boat_id, sources, draft, draft_sources, warnings, done, error,
// deadline_at).
std::optional<db::Row> FindLookup(db::Connection& conn, const std::string& org, const std::string& id);
// The sources' states of a look-up still running.
void UpdateLookupSources(db::Connection& conn, const std::string& id, const std::string& sources);
// Ends a running look-up with its result; an ended one is left as it is.
void FinishLookup(db::Connection& conn, const std::string& org, const std::string& id, const LookupResult& result);
// Ends a running look-up whose deadline passed, with the sources' final states.
void CloseLookup(db::Connection& conn, const std::string& org, const std::string& id, const std::string& sources);

// --- engines (boat_engines) ---

// Touches a live engine's row, so two readings of one counter are checked in turn (the row stays
// locked until the end of the transaction). False when no such engine.
bool TouchEngine(db::Connection& conn, const std::string& org, const std::string& engine_id);

// Unmarks the boat's main engine, other than `except_id` (one main engine per boat).
void ClearMainEngine(db::Connection& conn, const std::string& org, const std::string& boat_id,
                     const std::string& except_id);

// Archives a replaced engine and takes its main mark away.
void ArchiveEngine(db::Connection& conn, const std::string& org, const std::string& engine_id);

// Links a replaced engine and its replacement both ways.
void LinkReplacement(db::Connection& conn, const std::string& org, const std::string& old_id,
                     const std::string& new_id);

// A live, not archived engine as the consumption model reads it.
struct InstalledEngine {
  bool is_propulsion = false, is_main = false;
  std::optional<double> power_hp, power_kw;
  std::optional<std::string> brand, model;
};

// The boat's live, not archived engines, the main one first, then in the order they were added.
std::vector<InstalledEngine> InstalledEngines(db::Connection& conn, const std::string& org, const std::string& boat_id);

// The engine the boat's own record names (used when no engine of its own says its power).
struct BoatEngineFields {
  std::optional<std::string> brand, model;
  std::optional<double> power_hp, power_kw;
};
// Nothing when `boat_id` is not a live boat of `org`.
std::optional<BoatEngineFields> FindBoatEngineFields(db::Connection& conn, const std::string& org,
                                                     const std::string& boat_id);

// --- consumption calibrations (consumption_calibrations) ---

struct StoredCalibration {
  consumption::Calibration values;
  std::string calibrated_at;
};

std::optional<StoredCalibration> FindCalibration(db::Connection& conn, const std::string& org, const std::string& boat_id);

// Replaces the boat's calibration, dated now.
void SaveCalibration(db::Connection& conn, const std::string& org, const std::string& boat_id,
                     const consumption::Calibration& c);

// --- readings (engine_readings) ---

struct Reading {
  std::string id, engine_id;
  double hours = 0;
  std::string recorded_at, source;
  std::optional<std::string> voyage_id;
};

// The latest reading recorded at or before `until` (the higher one on a tie).
std::optional<Reading> LastReadingAt(db::Connection& conn, const std::string& engine_id, const std::string& until);

// The lowest reading recorded after `at`.
std::optional<double> LowestReadingAfter(db::Connection& conn, const std::string& engine_id, const std::string& at);

// Stores a reading with a new id (returned); `user_id` empty for the service itself.
std::string InsertReading(db::Connection& conn, const std::string& org, const Reading& reading,
                          const std::string& user_id);

std::optional<Reading> FindReading(db::Connection& conn, const std::string& reading_id);

// Removes the engine's readings that the voyage's `source` recorded ("voyage_start"…).
void DeleteVoyageReadings(db::Connection& conn, const std::string& engine_id, const std::string& voyage_id,
                          const std::string& source);

// The engine's readings, newest first (at most 500).
std::vector<Reading> ReadingsOfEngine(db::Connection& conn, const std::string& org, const std::string& engine_id);

// --- equipment (equipment_compatible_items) ---

struct CompatibleItem {
  std::string item_id;
  double recommended_quantity = 0;
};

// The stock items linked to an equipment, in the order they were linked.
std::vector<CompatibleItem> CompatibleItems(db::Connection& conn, const std::string& org,
                                            const std::string& equipment_id);

// Links an item to an equipment, or sets its quantity when it is linked already.
void SetCompatibleItem(db::Connection& conn, const std::string& org, const std::string& equipment_id,
                       const std::string& item_id, double quantity);

// Unlinks an item; false when it was not linked.
bool RemoveCompatibleItem(db::Connection& conn, const std::string& org, const std::string& equipment_id,
                          const std::string& item_id);

}  // namespace halovarde::fleet::store
