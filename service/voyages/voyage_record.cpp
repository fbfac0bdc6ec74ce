/*
 * Keeps one table of writable fields, from which body conversion and the return voyage both work,
 * and writes a voyage row out as the client's JSON. The writer turns column names into positions
 * when the row shape changes and then reads by index, so a long list pays for the name lookups
 * once per shape. The object form is made by parsing the writer's own text, which keeps the two
 * forms identical. The month rule, in contrast, works on the serialised object and not on the row.
 */
#include "voyages/voyage_record.h"

#include <boost/json.hpp>

#include <map>
#include <set>

#include "core/http/api_error.h"
#include "core/json_writer.h"
#include "voyages/numbers.h"

namespace halovarde::voyages {
namespace json = boost::json;
using resource::Field;
using resource::FieldType;

// Relies on ISO text: "2026-03-14T08:00:00Z" gives "2026-03".
std::string MonthKey(const json::object& voyage) {
  for (const char* key : {"arrival_actual_at", "arrival_planned_at", "departure_actual_at", "departure_planned_at",
                          "created_at"}) {
    auto it = voyage.find(key);
    // A null date is not a string, so it falls through to the next key just as a missing one does.
    if (it == voyage.end() || !it->value().is_string()) continue;
    std::string_view s = it->value().as_string();
    if (s.empty()) continue;
    // substr stops at the end of the text, so a value shorter than 7 characters comes back whole
    // instead of throwing.
    return std::string(s.substr(0, 7));
  }
  return "";
}

namespace {

// Beyond the largest push convoy's load.
constexpr double kMaxTonnage = 100000;

// Text fields start with a limit of 200 characters; an entry that needs another sets it on the
// returned field afterwards. Without a freeze argument the field stays editable on closed and
// chartered voyages.
WriteField Make(std::string camel, std::string column, FieldType type, bool route = false, unsigned freeze = kFreeNever) {
  WriteField w;
  w.field.name = std::move(camel);
  w.field.type = type;
  if (type == FieldType::kText) w.field.max_length = 200;
  w.column = std::move(column);
  w.affects_route = route;
  w.freeze = freeze;
  return w;
}

// Every f.back() line adjusts the entry pushed just before it, so a new push_back must not be
// slipped between an entry and its limits.
std::vector<WriteField> BuildWriteFields() {
  // Both bits set (1 | 2 = 3), so a test for either condition matches.
  constexpr unsigned kBoth = kFrozenWhenClosed | kFixedByCharter;
  std::vector<WriteField> f;
  f.push_back(Make("boatId", "boat_id", FieldType::kText, true, kBoth));
  f.back().field.required = true;
  f.push_back(Make("reference", "reference", FieldType::kText));
  f.back().field.required = true;
  f.back().field.max_length = 80;
  f.push_back(Make("kind", "kind", FieldType::kEnum, true, kFrozenWhenClosed));
  f.back().field.choices = {"voyage", "day"};
  f.back().field.required = true;
  // A place's code affects the route but its source does not: changing the source alone leaves the
  // itinerary as it is.
  for (auto [camel, column, route] : {std::tuple{"departurePort", "departure_port", true},
                                      {"arrivalPort", "arrival_port", true},
                                      {"departurePlaceCode", "departure_place_code", true},
                                      {"departurePlaceSource", "departure_place_source", false},
                                      {"arrivalPlaceCode", "arrival_place_code", true},
                                      {"arrivalPlaceSource", "arrival_place_source", false}})
    f.push_back(Make(camel, column, FieldType::kText, route, kBoth));
  f.push_back(Make("cargoType", "cargo_type", FieldType::kText, false, kBoth));
  f.push_back(Make("cargoTonnagePlanned", "cargo_tonnage_planned", FieldType::kNumber, false, kBoth));
  f.back().field.min = 0;
  f.back().field.max = kMaxTonnage;
  f.push_back(Make("containerCount", "container_count", FieldType::kInteger));
  f.back().field.min = 0;
  // Frozen on closing but not by a charter, so a charterer's voyage can still have its draught
  // corrected while it is open.
  f.push_back(Make("draughtActualM", "draught_actual_m", FieldType::kNumber, true, kFrozenWhenClosed));
  f.back().field.min = 0;
  f.back().field.max = 10;
  // The planned departure makes the itinerary stale when changed; the planned arrival on the next
  // entry does not.
  f.push_back(Make("departurePlannedAt", "departure_planned_at", FieldType::kTimestamp, true));
  f.push_back(Make("arrivalPlannedAt", "arrival_planned_at", FieldType::kTimestamp));
  f.push_back(Make("transportContractId", "transport_contract_id", FieldType::kText, false, kFixedByCharter));
  f.push_back(Make("notes", "notes", FieldType::kText));
  f.back().field.max_length = 5000;
  f.push_back(Make("isBallast", "is_ballast", FieldType::kBoolean));
  f.push_back(Make("missionId", "mission_id", FieldType::kText));
  f.push_back(Make("cargoNstCode", "cargo_nst_code", FieldType::kText));
  f.back().field.max_length = 20;
  f.push_back(Make("cargoHsCode", "cargo_hs_code", FieldType::kText));
  f.back().field.max_length = 20;
  f.push_back(Make("cargoAdnUnNumber", "cargo_adn_un_number", FieldType::kText, false, kFrozenWhenClosed));
  f.back().field.max_length = 10;
  f.push_back(Make("cargoHazardCones", "cargo_hazard_cones", FieldType::kInteger, false, kFrozenWhenClosed));
  f.back().field.min = 0;
  f.back().field.max = 3;
  f.push_back(Make("emergencyPhone", "emergency_phone", FieldType::kText));
  f.back().field.max_length = 40;
  f.push_back(Make("crewCountActual", "crew_count_actual", FieldType::kInteger));
  f.back().field.min = 0;
  f.back().field.max = 254;
  f.push_back(Make("airDraughtCm", "air_draught_cm", FieldType::kInteger, true, kFrozenWhenClosed));
  f.back().field.min = 0;
  f.back().field.max = 5000;
  f.push_back(Make("compositionOverride", "composition_override", FieldType::kText));
  f.back().field.max_length = 1000;
  return f;
}

// Each name serves as the JSON key and, except for the three boat_ names, as the row column. The
// order here is the output order, and text_ runs parallel to it by index. A name the row does not
// have makes Resolve throw.
const std::vector<std::string> kTextColumns = {
    "id", "reference", "status", "kind", "boat_id", "departure_port", "arrival_port", "departure_place_code",
    "departure_place_source", "arrival_place_code", "arrival_place_source", "departure_planned_at",
    "arrival_planned_at", "departure_actual_at", "arrival_actual_at", "created_at", "updated_at", "cargo_type",
    "cargo_nst_code", "cargo_hs_code", "cargo_adn_un_number", "emergency_phone", "composition_override", "notes",
    "mission_id", "transport_contract_id", "charter_affreteur_name", "charter_contract_reference", "cancel_reason",
    "cancelled_at", "duplicate_of_id", "boat_name", "boat_eni", "boat_type", "itinerary_status", "itinerary_error",
    "captain_user_id", "return_of_id"};
const std::vector<std::string> kNumberColumns = {
    "cargo_tonnage_planned", "cargo_tonnage_actual", "container_count", "cargo_hazard_cones", "crew_count_actual",
    "air_draught_cm", "draught_actual_m", "fuel_tank_level_start_liters", "fuel_tank_level_end_liters",
    "engine_hours_start", "engine_hours_end"};

}  // namespace

// Built on the first call and not changed afterwards, so references and the pointers handed out by
// FindWriteField stay valid while the program runs.
const std::vector<WriteField>& WriteFields() {
  static const auto kFields = BuildWriteFields();
  return kFields;
}

const WriteField* FindWriteField(std::string_view camel_name) {
  for (const auto& w : WriteFields())
    if (w.field.name == camel_name) return &w;
  return nullptr;
}

// Two kinds of "nothing" must be kept apart: nullopt means the value was refused and an error was
// added, while an optional holding a null db::Value means the column is to be cleared.
std::optional<db::Value> ConvertBodyValue(const Field& f, const json::value& raw, http::FieldErrors& errors) {
  json::value value = raw;
  // Applies to kNumber alone: "2,5" becomes 2.5 before the shared conversion checks the limits.
  // Text sent for an integer field goes to ConvertField unchanged.
  if (f.type == FieldType::kNumber && raw.is_string()) {
    auto q = ReadQuantity(&raw);
    // Text holding no quantity is treated as null, so it clears an optional field and is refused
    // for a required one by the test below.
    if (!q.present) value = nullptr;
    else if (q.value) value = *q.value;
    else {
      errors.Add(f.name, "Doit être un nombre (ex. 2,5).");
      return std::nullopt;
    }
  }
  if (value.is_null()) {
    if (!f.required) return db::Value();
    errors.Add(f.name, http::field_message::Required());
    return std::nullopt;
  }
  return resource::ConvertField(f, value, errors);
}

// Walks the write fields, so a field added to that table is copied to the return voyage unless a
// branch here says otherwise. Boat and kind have no branch and are carried over that way.
store::ColumnValues ReturnVoyageColumns(const db::Row& source, bool ballast, bool in_mission, const std::string& reference) {
  static const std::map<std::string, std::string> kSwapped = {
      {"departure_port", "arrival_port"},           {"arrival_port", "departure_port"},
      {"departure_place_code", "arrival_place_code"}, {"arrival_place_code", "departure_place_code"},
      {"departure_place_source", "arrival_place_source"}, {"arrival_place_source", "departure_place_source"}};
  // Cleared for a ballast return only. The contract and the measured draught belong here too,
  // since both go with the load; a loaded return keeps them.
  static const std::set<std::string> kCargo = {"cargo_type", "cargo_tonnage_planned", "container_count",
                                               "cargo_nst_code", "cargo_hs_code", "cargo_adn_un_number",
                                               "cargo_hazard_cones", "emergency_phone", "transport_contract_id",
                                               "draught_actual_m"};
  store::ColumnValues out;
  for (const auto& w : WriteFields()) {
    const std::string& c = w.column;
    db::Value v = source[c];
    // The first matching branch wins. The mission test falls through when in_mission is set, and
    // the copied value then stands because mission_id is not in kCargo.
    if (c == "reference") v = reference;
    else if (auto swap = kSwapped.find(c); swap != kSwapped.end()) v = source[swap->second];
    else if (c == "departure_planned_at")
      v = source["arrival_actual_at"].IsNull() ? source["arrival_planned_at"] : source["arrival_actual_at"];
    else if (c == "arrival_planned_at" || c == "notes") v = db::Value();
    else if (c == "is_ballast") v = ballast;
    else if (c == "mission_id" && !in_mission) v = db::Value();
    else if (ballast && kCargo.count(c)) v = db::Value();
    out.emplace_back(c, std::move(v));
  }
  return out;
}

// Throws on a missing column, so a query that forgets one fails at once instead of writing a wrong
// or absent value.
std::size_t VoyageWriter::Position(const db::Columns& columns, std::string_view name) {
  if (auto i = columns.Find(name)) return *i;
  throw std::out_of_range("no column " + std::string(name));
}

// Compares the shape by pointer, not by its names. Holding the shared pointer keeps that object
// alive, so a later shape cannot turn up at the same address and be taken for it.
void VoyageWriter::Resolve(const std::shared_ptr<const db::Columns>& shape) {
  if (resolved_for_ == shape) return;
  const auto& columns = *shape;
  text_.clear();
  // The boat's name, ENI and type get the kBoatCopy marker in place of a position, because Write
  // takes them from voyage.boat.
  for (const auto& c : kTextColumns)
    text_.push_back(c == "boat_name" || c == "boat_eni" || c == "boat_type" ? kBoatCopy : Position(columns, c));
  number_.clear();
  for (const auto& c : kNumberColumns) number_.push_back(Position(columns, c));
  is_ballast_ = Position(columns, "is_ballast");
  is_unsaved_duplicate_ = Position(columns, "is_unsaved_duplicate");
  hazard_cones_ = Position(columns, "cargo_hazard_cones");
  cargo_type_ = Position(columns, "cargo_type");
  tonnage_planned_ = Position(columns, "cargo_tonnage_planned");
  tonnage_actual_ = Position(columns, "cargo_tonnage_actual");
  toll_billed_ = Position(columns, "vnf_toll_billed_eur_cents");
  // Recorded after the last lookup, so a shape that lacks a column throws again on its next row.
  resolved_for_ = shape;
}

void VoyageWriter::Write(const store::VoyageRecord& voyage) {
  const auto& row = voyage.row;
  Resolve(row.shape());
  w_.BeginObject();
  for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
    const auto& c = kTextColumns[i];
    w_.Key(c);
    if (text_[i] != kBoatCopy) row[text_[i]].WriteJson(w_);
    else if (c == "boat_name") voyage.boat.name.WriteJson(w_);
    else if (c == "boat_eni") voyage.boat.eni.WriteJson(w_);
    else voyage.boat.type.WriteJson(w_);
  }
  for (std::size_t i = 0; i < kNumberColumns.size(); ++i) {
    w_.Key(kNumberColumns[i]);
    row[number_[i]].WriteJson(w_);
  }
  bool ballast = row[is_ballast_].AsBool();
  w_.Key("is_ballast");
  w_.Bool(ballast);
  w_.Key("is_unsaved_duplicate");
  w_.Bool(row[is_unsaved_duplicate_].AsBool());
  w_.Key("hazard_cones_effective");
  // Null cones count as 0 here, while cargo_hazard_cones above still shows the stored value.
  w_.Int(row[hazard_cones_].IsNull() ? 0 : row[hazard_cones_].AsInt());
  // Null is tested before the number is read; both null and 0 count as no tonnage.
  auto positive = [&](std::size_t i) { return !row[i].IsNull() && row[i].AsDouble() > 0; };
  // One sign of cargo is enough, unless the voyage is ballast. No cargo type, 0 planned and 850
  // actual gives true; the same row marked ballast gives false.
  bool carried = !ballast && (!row[cargo_type_].AsString().empty() || positive(tonnage_planned_) || positive(tonnage_actual_));
  w_.Key("vnf_toll");
  w_.BeginObject();
  w_.Key("billed_eur_cents");
  row[toll_billed_].WriteJson(w_);
  w_.Key("carried_cargo");
  w_.Bool(carried);
  w_.EndObject();
  w_.Key("is_chartered");
  w_.Bool(false);
  w_.Key("owner_org_name");
  w_.Null();
  w_.EndObject();
}

// Serialises and parses again for each voyage, so a caller that only needs text does less work
// with VoyageWriter directly.
json::object VoyageToJson(const store::VoyageRecord& voyage) {
  std::string text;
  JsonWriter w(text);
  VoyageWriter(w).Write(voyage);
  return json::parse(text).as_object();
}

}  // namespace halovarde::voyages
