/*
 * Describes the boat resource and serves its list, read, create, patch and delete routes. A create
 * or patch first has its document address replaced, then its inland type and its codes checked,
 * and only then reaches the generic resource write, wrapped in GuardUnique. PrepareBoat normalises
 * the body and ValidateBoat judges the resulting row; both are hooks of the resource, and
 * CheckIdentity also calls the first one itself to compare normalised codes. On a patch, the rules
 * look at the sent value first and the stored one otherwise. The remaining functions support
 * records and events that belong to a boat.
 */
#include "fleet/boats.h"

#include <boost/json.hpp>

#include <cmath>

#include "core/db/database.h"
#include "fleet/fields.h"
#include "fleet/store.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using resource::Field;
using resource::FieldType;

namespace {

// Fields a barge does not have (no transponder, no engine, no fuel).
const char* const kBargeLessFields[] = {"mmsi", "engine_brand", "engine_model", "engine_power_hp", "engine_power_kw",
                                        "fuel_type"};
// Shared by the cleaning and the validation of capacity tables: a tonnage column missing here is
// dropped from the rows before anything checks it.
const char* const kCapacityColumns[] = {"vrac_t", "cereales_t", "farine_t", "ferrailles_t"};

// The value a patch leaves in place: the body's when sent, else the stored one.
const json::value* Effective(const json::object& body, const json::object* current, std::string_view key) {
  // A sent null wins over the stored value, so a patch that clears a field is seen as cleared. A
  // null pointer means that neither side has the key.
  if (auto* v = body.if_contains(key)) return v;
  return current ? current->if_contains(key) : nullptr;
}

// Missing, null and non-boolean values all count as false.
bool IsTrue(const json::value* v) { return v && v->is_bool() && v->as_bool(); }

void ClearIfSet(json::object& body, const json::object* current, std::string_view key) {
  // A value the field itself refuses is left for the validation to refuse.
  if (const auto* sent = body.if_contains(key); sent && !sent->is_null()) {
    // Collects the errors of a trial conversion only and is then dropped; the refused value stays
    // in the body.
    http::FieldErrors errors;
    if (const auto* f = BoatResource()->FindField(key); f && !resource::ConvertField(*f, *sent, errors)) return;
  }
  const json::value* v = Effective(body, current, key);
  // Null is written only when there is something to clear, so a patch does not gain keys for
  // fields that are already empty.
  if (v && !v->is_null()) body[key] = nullptr;
}

// Capacity rows keep a draught above zero and the known tonnage columns; an empty table is null.
json::value CleanCapacityTable(const json::value& table) {
  if (!table.is_array()) return table;  // refused by the validation
  json::array rows;
  for (const auto& row : table.as_array()) {
    // One row that is not an object returns the whole table untouched, so that
    // ValidateCapacityTable can refuse it instead of the row vanishing here.
    if (!row.is_object()) return table;
    const auto& r = row.as_object();
    const auto* draught = r.if_contains("tirant_eau_m");
    // Rows without a positive numeric draught are dropped, not refused: draughts of 0 and 2.5
    // leave only the 2.5 row.
    if (!draught || !draught->is_number() || draught->to_number<double>() <= 0) continue;
    json::object clean{{"tirant_eau_m", *draught}};
    // Each kept row gets all four tonnage keys, null where none was sent; other keys are not
    // copied.
    for (const char* c : kCapacityColumns) clean[c] = r.contains(c) ? r.at(c) : json::value(nullptr);
    rows.push_back(std::move(clean));
  }
  return rows.empty() ? json::value(nullptr) : json::value(std::move(rows));
}

// Edits the body in place; `current` is null on a create. The barge and wheelhouse rules come last
// because they add nulls according to the values in effect after the patch.
void PrepareBoat(json::object& body, const json::object* current) {
  // An emptied code becomes null, which means "no code"; CheckIdentity then has nothing to compare
  // for it.
  for (const char* key : {"eni", "mmsi"})
    if (auto* v = body.if_contains(key); v && v->is_string() && v->as_string().empty()) *v = nullptr;
  if (auto* flag = body.if_contains("flag_country_code")) {
    // A flag sent as null or empty falls back to FR. A key that was not sent is left alone, so a
    // patch does not reset the stored flag.
    if (flag->is_null() || (flag->is_string() && flag->as_string().empty())) *flag = "FR";
    else if (flag->is_string()) {
      std::string s(flag->as_string());
      // The cast matters: std::toupper is undefined for negative char values, which bytes outside
      // ASCII can give. "be" becomes "BE".
      for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      *flag = s;
    }
  }
  for (const char* key : {"wheelhouse_retractable", "euris_position_fallback"})
    if (auto* v = body.if_contains(key); v && v->is_null()) *v = false;
  // Metres with two decimals.
  for (const char* key : {"length_overall", "beam_overall", "draft_max"})
    if (auto* v = body.if_contains(key); v && v->is_number()) *v = std::round(v->to_number<double>() * 100) / 100;
  // The power is given in one unit: the other is cleared.
  for (auto [given, other] : {std::pair{"engine_power_hp", "engine_power_kw"}, std::pair{"engine_power_kw", "engine_power_hp"}})
    if (auto* v = body.if_contains(given); v && !v->is_null() && !body.contains(other)) body[other] = nullptr;
  if (auto* table = body.if_contains("cargo_capacity_table")) *table = CleanCapacityTable(*table);

  const json::value* type = Effective(body, current, "boat_type");
  // The type may come from the stored boat: a patch that only changes it to barge clears the
  // stored engine and MMSI, and engine data sent for an existing barge is cleared as well.
  if (type && type->is_string() && type->as_string() == "barge") {
    for (const char* key : kBargeLessFields) ClearIfSet(body, current, key);
    // The MMSI was just cleared, and ValidateBoat refuses the fallback without one, so leaving it
    // on would make the change to a barge fail.
    if (IsTrue(Effective(body, current, "euris_position_fallback"))) body["euris_position_fallback"] = false;
  }
  // A raised height has meaning only with a retractable wheelhouse, so it goes when the flag is
  // false or absent.
  if (!IsTrue(Effective(body, current, "wheelhouse_retractable"))) ClearIfSet(body, current, "height_above_keel_raised_cm");
}

// Stops at the first problem, so a table adds at most one error. Null is a valid table: the boat
// simply has none.
void ValidateCapacityTable(const json::value& table, http::FieldErrors& errors) {
  if (table.is_null()) return;
  if (!table.is_array()) {
    errors.Add("cargo_capacity_table", "Doit être une liste de lignes.");
    return;
  }
  for (const auto& row : table.as_array()) {
    if (!row.is_object()) {
      errors.Add("cargo_capacity_table", "Chaque ligne doit indiquer un tirant d'eau et ses tonnages.");
      return;
    }
    for (const char* c : kCapacityColumns) {
      const auto* v = row.as_object().if_contains(c);
      // An absent or null tonnage is allowed and so is 0; text and negative numbers are refused.
      if (v && !v->is_null() && (!v->is_number() || v->to_number<double>() < 0)) {
        errors.Add("cargo_capacity_table", "Les tonnages doivent être des nombres positifs.");
        return;
      }
    }
  }
}

void ValidateBoat(const json::object& row, http::FieldErrors& errors) {
  if (auto* flag = row.if_contains("flag_country_code"); flag && flag->is_string()) {
    const auto& s = flag->as_string();
    // The size is tested first, so both characters exist when they are read.
    if (s.size() != 2 || !std::isupper(static_cast<unsigned char>(s[0])) || !std::isupper(static_cast<unsigned char>(s[1])))
      errors.Add("flag_country_code", "Code pays à deux lettres majuscules (ex. FR).");
  }
  const auto* mmsi = row.if_contains("mmsi");
  if (IsTrue(row.if_contains("euris_position_fallback")) && (!mmsi || mmsi->is_null()))
    errors.Add("euris_position_fallback", "Le suivi par EuRIS nécessite un MMSI.");
  const auto* low = row.if_contains("height_above_keel_cm");
  const auto* high = row.if_contains("height_above_keel_raised_cm");
  // Compared only when both heights are numbers; equal heights pass. With 550 lowered, 500 raised
  // is refused.
  if (low && high && low->is_number() && high->is_number() && high->to_number<double>() < low->to_number<double>())
    errors.Add("height_above_keel_raised_cm", "La hauteur timonerie levée ne peut être inférieure à la hauteur timonerie baissée.");
  if (auto* table = row.if_contains("cargo_capacity_table")) ValidateCapacityTable(*table, errors);
}

// Keeps barges out of the list unless `include_barges=true`.
void ScopeBoats(const http::Request& req, std::string& where, db::Params&) {
  auto include = req.QueryParam("include_barges");
  // The fragment starts with AND because it extends an existing condition. The query value only
  // decides whether this fixed text is added and is not itself put into the SQL.
  if (!include || (*include != "true" && *include != "1")) where += " AND boat_type <> 'barge'";
}

std::shared_ptr<const resource::Resource> MakeBoatResource() {
  auto r = std::make_shared<resource::Resource>();
  r->table = "boats";
  r->path = "/api/boats";
  r->permissions = {"boat:view", "boat:create", "boat:update", "boat:delete"};
  r->default_sort = "name";
  r->default_descending = false;
  r->live_event = "boat_changed";
  Field name = TextField("name");
  name.required = name.sortable = name.searchable = true;
  Field eni = TextField("eni");
  eni.pattern_digits = "8";
  eni.filterable = eni.searchable = true;
  Field mmsi = TextField("mmsi");
  mmsi.pattern_digits = "9";
  mmsi.filterable = mmsi.searchable = true;
  Field flag = TextField("flag_country_code", 2);
  flag.required = true;
  flag.default_value = "FR";
  Field cargo{.name = "cargo_capacity_table", .type = FieldType::kJson};
  Field analysis = TextField("ai_analysis_id", 64);
  analysis.references = "boat_analyses";
  r->fields = {
      name, eni, mmsi, TextField("national_registration", 50), TextField("call_sign", 20), TextField("imo_number", 20),
      EnumField("boat_type", {"automoteur", "automoteur_pousseur", "pousseur", "barge", "remorqueur", "passenger", "tanker",
                         "other", "special"}, "automoteur"),
      EnumField("status", {"active", "maintenance", "laid_up", "sold", "scrapped"}, "active"),
      NumberField("construction_year", 1900, 2100, FieldType::kInteger),
      NumberField("length_overall", 0, 400), NumberField("beam_overall", 0, 100),
      NumberField("draft_max", 0, 30), NumberField("deadweight_tonnage", 0, 100000),
      NumberField("height_above_keel_cm", 0, 5000, FieldType::kInteger), FlagField("wheelhouse_retractable", false),
      NumberField("height_above_keel_raised_cm", 0, 5000, FieldType::kInteger), TextField("home_port"), flag,
      NumberField("inland_vessel_type", 0, 9999, FieldType::kInteger), FlagField("euris_position_fallback", false),
      TextField("engine_brand", 100), TextField("engine_model", 100), NumberField("engine_power_hp", 0, 50000),
      NumberField("engine_power_kw", 0, 40000),
      EnumField("fuel_type", {"gazole", "gtl", "biodiesel", "gnl", "electric", "hybrid", "other"}),
      TextField("description", 5000), cargo, TextField("licensee_name"), Field{.name = "licensee_attribution_date", .type = FieldType::kDate},
      analysis, TextField("source_document_url", 500)};
  r->prepare = PrepareBoat;
  r->validate = ValidateBoat;
  r->list_scope = ScopeBoats;
  return r;
}

// Null, missing and non-text values all give nothing, so callers can treat them alike as "no
// value".
std::optional<std::string> TextOf(const json::value* v) {
  if (!v || !v->is_string()) return std::nullopt;
  return std::string(v->as_string());
}

// A conflict inside the organisation names the boat and its id; one with another organisation
// gives only the field, so nothing about the other fleet's boat is told.
[[noreturn]] void ThrowConflict(const IdentityConflict& c) {
  std::string label = c.field == "mmsi" ? "MMSI" : "ENI";
  if (c.type == "already_in_org")
    throw ApiError::Conflict("ALREADY_IN_ORG", "Ce " + label + " est déjà celui du bateau « " + c.boat_name + " » de votre flotte.",
                             json::object{{"type", c.type}, {"field", c.field}, {"boat_id", c.boat_id}, {"boat_name", c.boat_name}});
  throw ApiError::Conflict("CLAIMED_BY_OTHER_ORG", label + " déjà revendiqué par une autre organisation.",
                           json::object{{"type", c.type}, {"field", c.field}});
}

// Refuses a create or patch whose codes another boat already holds. Runs before the write so the
// answer names the conflict (a unique index still guards against a concurrent writer).
void CheckIdentity(Context& ctx, const json::object& sent, const json::object* current) {
  // Works on a copy because the preparation edits its argument; the caller's body goes on to the
  // write as it was. Preparing first means that an emptied code, or the MMSI of a boat becoming a
  // barge, raises no conflict.
  json::object body = sent;
  BoatResource()->prepare(body, current);
  auto mmsi = TextOf(Effective(body, current, "mmsi"));
  auto eni = TextOf(Effective(body, current, "eni"));
  if (!mmsi && !eni) return;
  auto status = TextOf(Effective(body, current, "status")).value_or("active");
  // A sold or scrapped boat makes no claim against other organisations, but its codes must still
  // be unique within its own fleet. Setting a sold boat back to active checks its stored codes
  // again, even when the patch sends none.
  bool claims = status != "sold" && status != "scrapped";
  // Leaves the boat itself out of the search, so a patch that repeats its own MMSI is accepted. On
  // a create there is no boat to leave out.
  std::string self = current ? std::string(current->at("id").as_string()) : std::string();
  auto conflicts = FindIdentityConflicts(ctx.db(), ctx.OrgId(), mmsi, eni, self, claims);
  // Only the first conflict is reported; the MMSI comes before the ENI when both clash.
  if (!conflicts.empty()) ThrowConflict(conflicts.front());
}

// The data-sheet document is the analysis' own, never an address the client chose.
json::object WithAnalysisDocument(Context& ctx, json::object body) {
  auto* analysis = body.if_contains("ai_analysis_id");
  if (!analysis || !analysis->is_string()) {
    // Without an analysis key, any address the client sent is dropped and the stored one is not
    // touched. An analysis sent as null clears the address along with it.
    if (!analysis) body.erase("source_document_url");
    else body["source_document_url"] = nullptr;
    return body;
  }
  auto url = store::AnalysisDocumentUrl(ctx.db(), ctx.OrgId(), std::string(analysis->as_string()));
  // No address for this analysis in the caller's organisation is reported as an unknown reference.
  // The error just added makes ThrowIfAny throw, so `url` holds a value when it is read below.
  if (!url) {
    http::FieldErrors errors;
    errors.Add("ai_analysis_id", http::field_message::UnknownReference());
    errors.ThrowIfAny();
  }
  body["source_document_url"] = *url;
  return body;
}

// The ERI inland ship type must be one of the reference list (when the list is loaded).
void CheckInlandType(Context& ctx, const json::object& body) {
  const auto* type = body.if_contains("inland_vessel_type");
  if (!type || !type->is_number()) return;
  double code = type->to_number<double>();
  if (code != std::floor(code)) return;  // refused by the field's own check
  // The conversion to an integer gives the lookup plain digits: 1500.0 becomes "1500", where a
  // double would print as "1500.000000".
  if (store::InlandTypeUnknown(ctx.db(), std::to_string(static_cast<long long>(code)))) {
    http::FieldErrors errors;
    errors.Add("inland_vessel_type", "Type ERI inconnu.");
    errors.ThrowIfAny();
  }
}

template <typename Write>
json::object GuardUnique(Write&& write) {
  try {
    return write();
  } catch (const db::DbError& e) {
    // Covers a concurrent write that took the code after CheckIdentity had looked. Other database
    // errors pass through unchanged.
    if (!e.unique_violation()) throw;
    throw ApiError::Conflict("IDENTIFIER_TAKEN", "Ce MMSI ou cet ENI vient d'être enregistré pour un autre bateau.");
  }
}

}  // namespace

std::shared_ptr<const resource::Resource> BoatResource() {
  // Built on the first call and then shared; the language makes this initialisation happen once
  // even with several threads.
  static const auto kResource = MakeBoatResource();
  return kResource;
}

json::object RequireBoat(Context& ctx, const std::string& boat_id) { return resource::Get(ctx, *BoatResource(), boat_id); }

json::object RequireBoatRecord(Context& ctx, const resource::Resource& r, const std::string& id) {
  // The record is read first because it names its boat. The boat's own content is not used:
  // loading it makes a record subject to the same check as its boat.
  json::object record = resource::Get(ctx, r, id);
  RequireBoat(ctx, std::string(record.at("boat_id").as_string()));
  return record;
}

void ScopeToRouteBoat(const http::Request& req, std::string& where, db::Params& params) {
  where += " AND boat_id = ?";
  // Must be added together with the condition above, since values are matched to the question
  // marks by position.
  params.emplace_back(req.Param("id"));
}

std::vector<IdentityConflict> FindIdentityConflicts(db::Connection& conn, const std::string& organization_id,
                                                    const std::optional<std::string>& mmsi,
                                                    const std::optional<std::string>& eni,
                                                    const std::string& exclude_boat_id, bool check_claims) {
  std::vector<IdentityConflict> out;
  // Holds pointers to the optional codes, hence the double dereference below. The MMSI is first,
  // which fixes the order of the result.
  for (auto [field, value] : {std::pair{"mmsi", &mmsi}, std::pair{"eni", &eni}}) {
    if (!*value) continue;
    std::string column(field);
    auto code = field == std::string_view("mmsi") ? store::BoatCode::kMmsi : store::BoatCode::kEni;
    // A match in the own fleet settles this code, so the search in other organisations is skipped
    // and a code yields at most one conflict.
    if (auto own = store::OwnBoatWithCode(conn, organization_id, code, **value, exclude_boat_id)) {
      out.push_back({"already_in_org", column, own->id, own->name});
      continue;
    }
    if (check_claims && store::CodeClaimedElsewhere(conn, organization_id, code, **value))
      out.push_back({"claimed_by_other_org", column, "", ""});
  }
  return out;
}

void PublishBoatChanged(Context& ctx, const std::string& boat_id, const std::string& action, const std::string& part) {
  json::object payload{{"type", "boat_changed"}, {"id", boat_id}, {"action", action}};
  // The key is left out, not sent empty, when the change concerns no particular part.
  if (!part.empty()) payload["part"] = part;
  ctx.Publish({ctx.OrgId(), std::nullopt, std::move(payload), "boat:view"});
}

// The body of a boat write: the resource's fields but the document's address, which the service
// takes from the analysis named by `ai_analysis_id`.
http::Body Declared(const resource::Resource& r, resource::Verb verb) {
  auto body = resource::BodyOf(r, verb);
  // Edits the local copy of the body description; the resource still has the field, which the
  // service fills in itself.
  std::erase_if(body.fields, [](const http::BodyField& f) { return f.name == "source_document_url"; });
  return body;
}

void RegisterBoatRoutes(http::Router& router) {
  using http::Request;
  using http::Response;
  auto r = BoatResource();
  const auto& p = r->permissions;
  // The handlers hold the shared pointer by value, so the resource outlives this function.
  router.Add({"GET", "/api/boats", http::Auth::kMember, p.view, [r](Request& req, Context& ctx) {
                return Response::JsonText(resource::ListText(ctx, *r, req, true));
              }});
  router.Add({"GET", "/api/boats/{id}", http::Auth::kMember, p.view,
              [r](Request& req, Context& ctx) { return Response::Json(RequireBoat(ctx, req.Param("id"))); }});
  router.Add({"POST", "/api/boats", http::Auth::kMember, p.create, [r](Request& req, Context& ctx) {
                // The document step comes first so that the later steps and the write work on the
                // body with the client's address already replaced.
                json::object body = WithAnalysisDocument(ctx, req.Json());
                CheckInlandType(ctx, body);
                CheckIdentity(ctx, body, nullptr);
                return Response::Json(GuardUnique([&] { return resource::Create(ctx, *r, body); }), 201);
              }, true, Declared(*r, resource::Verb::kCreate)});
  router.Add({"PATCH", "/api/boats/{id}", http::Auth::kMember, p.update, [r](Request& req, Context& ctx) {
                // Loaded before the checks because CheckIdentity needs the stored type, status and
                // codes for whatever the patch leaves out.
                json::object current = RequireBoat(ctx, req.Param("id"));
                json::object body = req.Json();
                // The address changes only together with the analysis; a patch that does not
                // mention the analysis keeps the stored address.
                if (body.contains("ai_analysis_id")) body = WithAnalysisDocument(ctx, std::move(body));
                else body.erase("source_document_url");
                CheckInlandType(ctx, body);
                CheckIdentity(ctx, body, &current);
                return Response::Json(GuardUnique([&] { return resource::Patch(ctx, *r, req.Param("id"), body); }));
              }, true, Declared(*r, resource::Verb::kPatch)});
  // Soft deletion: the boat leaves the fleet; its engines, readings, voyages and certificates
  // keep pointing at it.
  router.Add({"DELETE", "/api/boats/{id}", http::Auth::kMember, p.remove, [r](Request& req, Context& ctx) {
                resource::SoftDelete(ctx, *r, req.Param("id"));
                return Response::NoContent();
              }});
}

}  // namespace halovarde::fleet
