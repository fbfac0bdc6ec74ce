// The voyage records: list, read, create, patch, duplicate, discard and the next free reference.
#include <boost/json.hpp>

#include <cmath>
#include <set>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/json_writer.h"
#include "fleet/fleet.h"
#include "voyages/handler_support.h"
#include "voyages/voyage_record.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;
using http::Request;
using http::Response;

namespace {

// These are the values the list's status filter accepts. "all" is not among them because
// ReadFilter treats it as no filter before it looks here.
const std::set<std::string> kStatuses = {"planned", "in_progress", "completed", "cancelled"};

// ---- reading the write body ----

using Columns = std::vector<std::pair<const WriteField*, db::Value>>;

// Turns the JSON body into pairs of field descriptor and converted value. Problems are collected
// in `errors` instead of thrown, so a caller can add its own checks and report everything at once.
// The result may therefore be partial until the caller has run errors.ThrowIfAny().
Columns ConvertWriteBody(const json::object& body, FieldErrors& errors) {
  Columns out;
  for (const auto& [key, value] : body) {
    // An "id" in the body is skipped rather than rejected as unknown, so a client may send back a
    // whole record. Its value is never used.
    if (key == "id") continue;
    const WriteField* w = FindWriteField(key);
    if (!w) {
      errors.Add(key, http::field_message::UnknownField());
      continue;
    }
    // A value that yields nothing is left out of the result, so later steps see only converted
    // values.
    if (auto v = ConvertBodyValue(w->field, value, errors)) out.emplace_back(w, std::move(*v));
  }
  return out;
}

// Drops the descriptors and keeps column name and value, the form the store calls take. The values
// are copied, so `cols` stays usable.
store::ColumnValues ToColumnValues(const Columns& cols) {
  store::ColumnValues out;
  for (const auto& [w, v] : cols) out.emplace_back(w->column, v);
  return out;
}

// Decides whether a patched value differs from the stored one, even when the two are held in
// different types. Null equals only null, so null against an empty string counts as a change.
bool SameValue(const db::Value& a, const db::Value& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  bool a_num = std::holds_alternative<double>(a.storage()) || std::holds_alternative<std::int64_t>(a.storage());
  bool b_num = std::holds_alternative<double>(b.storage()) || std::holds_alternative<std::int64_t>(b.storage());
  if (std::holds_alternative<bool>(a.storage()) || std::holds_alternative<bool>(b.storage())) return a.AsBool() == b.AsBool();
  // One numeric side is enough to compare both as doubles, so a stored integer 3 equals a sent
  // 3.0. The tolerance keeps rounding noise from counting as an edit.
  if (a_num || b_num) return std::fabs(a.AsDouble() - b.AsDouble()) < 1e-9;
  return a.AsString() == b.AsString();
}

// Adds a field error when the body names a boat the organisation does not have. A null boat
// passes, and a body without boatId has nothing to check. It must run before errors.ThrowIfAny()
// to have any effect.
void CheckBoat(Context& ctx, const Columns& cols, FieldErrors& errors) {
  for (const auto& [w, v] : cols)
    if (w->column == "boat_id" && !v.IsNull() && !fleet::BoatExists(ctx.db(), ctx.OrgId(), v.AsString()))
      errors.Add("boatId", "Bateau introuvable dans votre flotte.");
}

// Throws at once instead of collecting, because a taken reference is a 409 conflict and not a
// field error. `except_id` is the voyage being patched, so that its own row does not count as a
// clash; on create there is no such row yet.
void CheckReferenceFree(Context& ctx, const Columns& cols, const std::string& except_id) {
  for (const auto& [w, v] : cols) {
    if (w->column != "reference" || !store::ReferenceTaken(ctx.db(), ctx.OrgId(), v.AsString(), except_id)) continue;
    throw ApiError(409, "VOYAGE_REFERENCE_TAKEN", "La référence " + v.AsString() + " est déjà utilisée par un autre voyage.",
                   json::object{{"reference", v.AsString()}, {"field", "reference"}});
  }
}

// ---- next reference ----

// The highest number after `prefix` among the organisation's references ("V-26-" → 41 for "V-26-0041").
std::int64_t HighestNumberAfter(Context& ctx, const std::string& prefix) {
  std::int64_t highest = 0;
  for (const auto& reference : store::ReferencesStartingWith(ctx.db(), ctx.OrgId(), prefix)) {
    std::string tail = reference.substr(prefix.size());
    // Only purely numeric tails count. With the prefix "V-26-", "V-26-0041-2" leaves "0041-2" and
    // is skipped, so members of a family do not disturb the yearly numbering. The limit of nine
    // digits keeps std::stoll from overflowing.
    if (tail.empty() || tail.size() > 9 || tail.find_first_not_of("0123456789") != std::string::npos) continue;
    highest = std::max<std::int64_t>(highest, std::stoll(tail));
  }
  return highest;
}

// The next free "<base>-<n>" (n from 1) of the organisation.
std::string NextInFamily(Context& ctx, const std::string& base) {
  // With "V-26-0041" as base and "V-26-0041-2" the highest in use, this gives "V-26-0041-3"; with
  // none in use it gives "V-26-0041-1". Families nest: the base "V-26-0041-1" leads to
  // "V-26-0041-1-1".
  return base + "-" + std::to_string(HighestNumberAfter(ctx, base + "-") + 1);
}

// A fresh "V-YY-NNNN": the year of now, the next number after the highest of that year.
std::string NextPlainReference(Context& ctx) {
  // Characters 2 and 3 of the ISO time are the short year, "26" for 2026. Numbering restarts each
  // year because the prefix changes.
  std::string prefix = "V-" + NowIso().substr(2, 2) + "-";
  char buf[16];
  // Four digits is a minimum width, not a limit: after 9999 comes 10000, which HighestNumberAfter
  // still reads. The largest possible result has ten digits and fits the buffer.
  std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(HighestNumberAfter(ctx, prefix) + 1));
  return prefix + buf;
}

// The reference of the organisation's contract or mission, or 404 (always without the subsystem).
std::string SourceReference(Context& ctx, const HandlerDeps& deps, bool contract, const std::string& id) {
  std::optional<std::string> reference;
  if (auto sources = deps.source_references())
    reference = contract ? sources->ContractReference(ctx.db(), ctx.OrgId(), id)
                         : sources->MissionReference(ctx.db(), ctx.OrgId(), id);
  // An empty reference is treated like a missing one, since a family cannot be built on it.
  if (reference && !reference->empty()) return *reference;
  throw ApiError(404, "NOT_FOUND", contract ? "Contrat introuvable." : "Service introuvable.");
}

// Suggests a reference without reserving it: nothing is stored, so two callers can get the same
// answer and the write still has to pass CheckReferenceFree. The first non-empty parameter wins,
// in the order duplicate_of, contract_id, mission_id; with none of them the plain yearly number is
// used.
Response NextReference(Request& req, Context& ctx, const HandlerDeps& deps) {
  std::string reference;
  if (auto v = req.QueryParam("duplicate_of"); v && !v->empty())
    reference = NextInFamily(ctx, LoadVoyage(ctx, *v).row["reference"].AsString());
  else if (auto c = req.QueryParam("contract_id"); c && !c->empty())
    reference = NextInFamily(ctx, SourceReference(ctx, deps, true, *c));
  else if (auto m = req.QueryParam("mission_id"); m && !m->empty())
    reference = NextInFamily(ctx, SourceReference(ctx, deps, false, *m));
  else
    reference = NextPlainReference(ctx);
  return Response::Json({{"reference", reference}});
}

// ---- list ----

store::VoyageFilter ReadFilter(Request& req) {
  store::VoyageFilter filter;
  FieldErrors errors;
  if (auto status = req.QueryParam("status"); status && !status->empty() && *status != "all") {
    if (!kStatuses.count(*status)) errors.Add("status", http::field_message::NotAllowed());
    filter.status = *status;
  }
  if (auto boat = req.QueryParam("boatId"); boat && !boat->empty()) filter.boat_id = *boat;
  if (auto month = req.QueryParam("month"); month && !month->empty()) {
    // The length test insists on the padded form: "2026-3" has six characters and is refused.
    // Adding "-01" makes a full date that ParseIso can check.
    if (month->size() != 7 || !ParseIso(*month + "-01")) errors.Add("month", "Mois invalide (AAAA-MM).");
    filter.month = *month;
  }
  // Status and month errors are thrown together here. The paging values below never raise an
  // error, they are corrected instead.
  errors.ThrowIfAny();
  auto int_param = [&](const char* name, int fallback, int max) {
    auto v = req.QueryParam(name);
    // std::atoi gives 0 for text that is not a number, so junk, zero and negative values all take
    // the fallback. For pageSize, "abc" and "-3" become 100, while "9999" is cut to 500.
    int n = v ? std::atoi(v->c_str()) : fallback;
    return std::clamp(n <= 0 ? fallback : n, 1, max);
  };
  filter.page_size = int_param("pageSize", 100, 500);
  filter.page = int_param("page", 1, 1'000'000);
  return filter;
}

// Writes the JSON straight into `body` through the writer, so the order of calls is the order of
// the output. `body` may only be moved out after the last EndObject.
Response ListVoyages(Request& req, Context& ctx) {
  auto filter = ReadFilter(req);
  std::string body;
  JsonWriter w(body);
  w.BeginObject();
  w.Key("data");
  w.BeginArray();
  VoyageWriter voyages(w);
  for (const auto& v : store::ListVoyages(ctx.db(), ctx.OrgId(), filter)) voyages.Write(v);
  w.EndArray();
  w.Key("total");
  // The count uses the same filter as the rows, so both describe the same selection.
  w.Int(store::CountVoyages(ctx.db(), ctx.OrgId(), filter));
  w.Key("months");
  w.BeginArray();
  // The months are asked for without the filter, so choosing a status, boat or month does not
  // shrink this list.
  for (const auto& m : store::VoyageMonths(ctx.db(), ctx.OrgId())) w.String(m);
  w.EndArray();
  w.EndObject();
  return Response::JsonText(std::move(body));
}

Response GetVoyage(Request& req, Context& ctx) { return Response::Json(VoyageToJson(LoadVoyage(ctx, req.Param("id")))); }

// The voyage running on `boatId` (or on any of the organisation's boats), or null.
Response ActiveVoyage(Request& req, Context& ctx) {
  auto running = store::RunningVoyage(ctx.db(), ctx.OrgId(), req.QueryParam("boatId").value_or(""));
  // Both branches are wrapped in json::value because the conditional needs one common type.
  return Response::Json({{"voyage", running ? json::value(VoyageToJson(*running)) : json::value(nullptr)}});
}

// ---- create / patch ----

Response CreateVoyage(Request& req, Context& ctx, const HandlerDeps& deps) {
  auto body = req.Json();
  FieldErrors errors;
  auto cols = ConvertWriteBody(body, errors);
  // Only the presence of the key is tested here, so an explicit null is not reported as missing by
  // this loop.
  for (const char* required : {"boatId", "reference"})
    if (!body.contains(required)) errors.Add(required, http::field_message::Required());
  CheckBoat(ctx, cols, errors);
  errors.ThrowIfAny();
  CheckReferenceFree(ctx, cols, "");
  // The row must exist before its itinerary is marked stale and the change is published, as both
  // need the new id. The answer is then loaded again, so it shows the stored record and not the
  // request.
  std::string id = store::InsertVoyage(ctx.db(), ctx.OrgId(), ctx.user().user_id, ToColumnValues(cols));
  MarkItineraryStale(ctx, *deps.queue, id);
  PublishVoyageChanged(ctx, id, "created");
  return Response::Json(VoyageToJson(LoadVoyage(ctx, id)), 201);
}

// The changed fields; throws VOYAGE_FIELDS_FROZEN when one of them is frozen for this voyage.
Columns ChangedFields(const store::VoyageRecord& current, const Columns& cols) {
  // Closed and chartered voyages freeze different sets of fields, and a voyage can be both.
  const auto& status = current.row["status"].AsString();
  bool closed = status == "completed" || status == "cancelled";
  bool chartered = !current.row["charter_affreteur_name"].AsString().empty();
  json::array frozen;
  Columns changed;
  for (const auto& [w, v] : cols) {
    // Unchanged values are dropped before the freeze test, so a client may send frozen fields back
    // as they were. Only a real change to one is refused.
    if (SameValue(current.row[w->column], v)) continue;
    if ((closed && (w->freeze & kFrozenWhenClosed)) || (chartered && (w->freeze & kFixedByCharter)))
      frozen.emplace_back(w->field.name);
    changed.emplace_back(w, v);
  }
  // One frozen change rejects the whole patch, and the error lists every such field by its API
  // name. When the voyage is both closed and chartered, the message and reason give the closed
  // status.
  if (frozen.empty()) return changed;
  std::string message =
      closed ? std::string("Voyage ") + (status == "completed" ? "terminé" : "annulé") +
                   " : le bateau, les ports, la cargaison et le tirant d'eau sont figés."
             : "Le contrat, le bateau, les ports et la cargaison sont fixés par le contrat de l'affréteur.";
  throw ApiError(409, "VOYAGE_FIELDS_FROZEN", message,
                 json::object{{"fields", std::move(frozen)}, {"reason", closed ? status : std::string("chartered")}});
}

// Compares the body with the stored record and writes only the differences. All checks come before
// the update, so a refused patch changes nothing.
Response PatchVoyage(Request& req, Context& ctx, const HandlerDeps& deps) {
  const std::string id = req.Param("id");
  auto current = LoadVoyage(ctx, id);
  FieldErrors errors;
  auto cols = ConvertWriteBody(req.Json(), errors);
  CheckBoat(ctx, cols, errors);
  errors.ThrowIfAny();
  auto changed = ChangedFields(current, cols);
  CheckReferenceFree(ctx, changed, id);
  // This runs even when `changed` is empty, so saving a duplicate without edits still counts as a
  // save.
  store::UpdateVoyage(ctx.db(), id, ToColumnValues(changed));  // the first save of a duplicate keeps it
  bool route_changed = std::any_of(changed.begin(), changed.end(), [](const auto& c) { return c.first->affects_route; });
  auto status = ParseStatus(current.row["status"].AsString());
  // The itinerary is recalculated only for a change that affects the route. A closed voyage keeps
  // the one it has. The status tested is the one from before the update.
  if (route_changed && !(status && IsClosed(*status))) MarkItineraryStale(ctx, *deps.queue, id);
  PublishVoyageChanged(ctx, id, "updated");
  return Response::Json(VoyageToJson(LoadVoyage(ctx, id)));
}

// ---- duplicate / discard ----

Response DuplicateVoyage(Request& req, Context& ctx, const HandlerDeps& deps) {
  auto source = LoadVoyage(ctx, req.Param("id"));
  const std::string source_id = source.row["id"].AsString();
  store::ColumnValues cols;
  // Each writable column is copied from the source except the reference, which must be unique and
  // takes the next number of the source's family.
  for (const auto& w : WriteFields())
    cols.emplace_back(w.column, w.column == "reference" ? db::Value(NextInFamily(ctx, source.row["reference"].AsString()))
                                                        : source.row[w.column]);
  std::string id = store::InsertVoyage(ctx.db(), ctx.OrgId(), ctx.user().user_id, cols);
  // This mark is what DiscardVoyage later requires before it will delete the voyage.
  store::MarkUnsavedDuplicate(ctx.db(), id, source_id);
  // The stops are copied before the itinerary is marked stale, so a recalculation finds them in
  // place.
  store::CopyStops(ctx.db(), ctx.OrgId(), source_id, id);
  MarkItineraryStale(ctx, *deps.queue, id);
  PublishVoyageChanged(ctx, id, "created");
  return Response::Json(VoyageToJson(LoadVoyage(ctx, id)), 201);
}

// The return voyage, created once: asked again (a replayed offline write), the one created first
// is answered.
Response CreateReturnVoyage(Request& req, Context& ctx, const HandlerDeps& deps) {
  const auto& body = req.Json();
  // A missing or null flag takes the fallback, while any other non-boolean value is an error. Both
  // flags are read before the lookup, so a bad body fails even if the return voyage already
  // exists.
  auto flag = [&](const char* key, bool fallback) {
    const auto* v = body.if_contains(key);
    if (!v || v->is_null()) return fallback;
    if (!v->is_bool()) throw http::FieldErrors::One(key, http::field_message::NotBoolean());
    return v->as_bool();
  };
  bool ballast = flag("isBallast", true), in_mission = flag("groupInMission", false);
  auto source = LoadVoyage(ctx, req.Param("id"));
  const std::string source_id = source.row["id"].AsString();
  // A repeated request gets 200 and the existing voyage, and its flags have no effect on that
  // voyage. The first one gets 201.
  if (auto existing = store::ReturnVoyageOf(ctx.db(), ctx.OrgId(), source_id))
    return Response::Json(VoyageToJson(LoadVoyage(ctx, *existing)), 200);
  // Returns and duplicates draw from the same family: if a duplicate already took "V-26-0041-1",
  // the return becomes "V-26-0041-2".
  auto cols = ReturnVoyageColumns(source.row, ballast, in_mission, NextInFamily(ctx, source.row["reference"].AsString()));
  std::string id = store::InsertVoyage(ctx.db(), ctx.OrgId(), ctx.user().user_id, cols);
  // Records the link to the source, on which the lookup above depends to recognise a repeated
  // request.
  store::MarkReturnOf(ctx.db(), id, source_id);
  MarkItineraryStale(ctx, *deps.queue, id);
  PublishVoyageChanged(ctx, id, "created");
  return Response::Json(VoyageToJson(LoadVoyage(ctx, id)), 201);
}

Response DiscardVoyage(Request& req, Context& ctx) {
  const std::string id = req.Param("id");
  auto voyage = LoadVoyage(ctx, id);
  // Both conditions must hold: a duplicate that has left "planned" is kept even if it was never
  // saved.
  if (!voyage.row["is_unsaved_duplicate"].AsBool() || voyage.row["status"].AsString() != "planned")
    throw ApiError(409, "VOYAGE_NOT_DISCARDABLE",
                   "Seul un voyage dupliqué et jamais enregistré peut être abandonné ainsi.");
  store::DeleteVoyage(ctx.db(), ctx.OrgId(), id);
  PublishVoyageChanged(ctx, id, "deleted");
  return Response::NoContent();
}

// Builds the declared body from WriteFields(), the same table DuplicateVoyage copies from, so a
// field added there is declared for create and patch without a change here.
http::Body DeclaredWriteBody(resource::Verb verb) {
  http::Body body;
  for (const auto& w : WriteFields()) {
    body.fields.push_back(resource::Declared(w.field, verb));
    // The boat is declared as an id of kind "boats" in place of the type its field gives.
    if (w.column == "boat_id") {
      body.fields.back().type = http::BodyField::Type::kId;
      body.fields.back().id_kind = "boats";
    }
  }
  return body;
}

}  // namespace

void RegisterVoyageHandlers(http::Router& router, const HandlerDeps& deps) {
  router.Add({"GET", "/api/voyages", http::Auth::kMember, "voyage:view", ListVoyages});
  router.Add({"GET", "/api/voyages/next-reference", http::Auth::kMember, "voyage:view", WithDeps(deps, NextReference)});
  router.Add({"POST", "/api/voyages", http::Auth::kMember, "voyage:create", WithDeps(deps, CreateVoyage), true,
              DeclaredWriteBody(resource::Verb::kCreate)});
  // "active" and "next-reference" would also fit the {id} pattern, so both are added before it.
  // Keep that order when adding other fixed paths.
  router.Add({"GET", "/api/voyages/active", http::Auth::kMember, "voyage:view", ActiveVoyage});
  router.Add({"GET", "/api/voyages/{id}", http::Auth::kMember, "voyage:view", GetVoyage});
  router.Add({"PATCH", "/api/voyages/{id}", http::Auth::kMember, "voyage:update", WithDeps(deps, PatchVoyage), true,
              DeclaredWriteBody(resource::Verb::kPatch)});
  router.Add({"POST", "/api/voyages/{id}/duplicate", http::Auth::kMember, "voyage:create", WithDeps(deps, DuplicateVoyage)});
  router.Add({"POST", "/api/voyages/{id}/discard", http::Auth::kMember, "voyage:create", DiscardVoyage});
  router.Add({"POST", "/api/voyages/{id}/create-return", http::Auth::kMember, "voyage:create",
              WithDeps(deps, CreateReturnVoyage), true,
              {.fields = {{.name = "isBallast", .type = http::BodyField::Type::kBoolean},
                          {.name = "groupInMission", .type = http::BodyField::Type::kBoolean}},
               .open = true}});
}

}  // namespace halovarde::voyages
