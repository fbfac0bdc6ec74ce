// The voyage endpoints: list, read, create, patch, duplicate, discard, next reference, and the
// status machine (start, end, cancel) with its readings and journal events.
#include <boost/json.hpp>

#include <cmath>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "voyages/itinerary.h"
#include "voyages/numbers.h"
#include "voyages/readings.h"
#include "voyages/routes.h"
#include "voyages/voyage_record.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;
using http::Request;
using http::Response;

namespace {

// The values the list filter accepts; "all" is handled before this set is consulted.
const std::set<std::string> kStatuses = {"planned", "in_progress", "completed", "cancelled"};

// ---- reading the write body ----

using Columns = std::vector<std::pair<const WriteField*, db::Value>>;

// Gathers every problem in one pass instead of stopping at the first. A refused value leaves no
// entry in the result, so callers must call ThrowIfAny before they use the columns. The WriteField
// pointers refer to the static table and outlive the request.
Columns ConvertWriteBody(const json::object& body, FieldErrors& errors) {
  Columns out;
  for (const auto& [key, value] : body) {
    // Lets a client send back a record with its id; the id in the path is the one that counts.
    if (key == "id") continue;
    const WriteField* w = FindWriteField(key);
    // An unknown key is reported, so a misspelt field does not pass as saved.
    if (!w) {
      errors.Add(key, "Champ inconnu.");
      continue;
    }
    if (auto v = ConvertBodyValue(w->field, value, errors)) out.emplace_back(w, std::move(*v));
  }
  return out;
}

// Decides what counts as a change in a patch. Stored and sent values can differ in type, such as
// an integer 12 against a double 12.0, so the types are brought together before comparing.
bool SameValue(const db::Value& a, const db::Value& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  bool a_num = std::holds_alternative<double>(a.storage()) || std::holds_alternative<std::int64_t>(a.storage());
  bool b_num = std::holds_alternative<double>(b.storage()) || std::holds_alternative<std::int64_t>(b.storage());
  // Tested before the numbers, since one side may be a bool and the other an integer; both are
  // then read as bool.
  if (std::holds_alternative<bool>(a.storage()) || std::holds_alternative<bool>(b.storage())) return a.AsBool() == b.AsBool();
  // The tolerance absorbs rounding: 2.5 and 2.5000000001 differ by 1e-10 and count as the same.
  if (a_num || b_num) return std::fabs(a.AsDouble() - b.AsDouble()) < 1e-9;
  return a.AsString() == b.AsString();
}

// Does nothing when the body has no boatId, so a patch that leaves the boat alone needs no lookup.
void CheckBoat(Context& ctx, const Columns& cols, FieldErrors& errors) {
  for (const auto& [w, v] : cols)
    if (w->column == "boat_id" && !v.IsNull() && !OwnBoatExists(ctx, v.AsString()))
      errors.Add("boatId", "Bateau introuvable dans votre flotte.");
}

// The voyage being patched is excluded by except_id, since its own row would otherwise count as a
// conflict. The search stays within the organisation, so two organisations may use the same
// reference.
void CheckReferenceFree(Context& ctx, const std::string& reference, const std::string& except_id) {
  auto rows = ctx.db().Query("SELECT id FROM voyages WHERE organization_id = ? AND reference = ? AND id <> ?",
                             {ctx.OrgId(), reference, except_id});
  if (!rows.empty())
    throw ApiError(409, "VOYAGE_REFERENCE_TAKEN", "La référence " + reference + " est déjà utilisée par un autre voyage.",
                   json::object{{"reference", reference}});
}

// ---- next reference ----

// The highest number after `prefix` among the organisation's references ("V-26-" → 41 for "V-26-0041").
std::int64_t HighestNumberAfter(Context& ctx, const std::string& prefix) {
  // Starting from 0 makes the first number of a new family 1. The prefix is escaped because a
  // reference may contain % or _, which LIKE would treat as wildcards.
  std::int64_t highest = 0;
  for (const auto& r : ctx.db()
                           .Query("SELECT reference FROM voyages WHERE organization_id = ? AND reference LIKE ? ESCAPE '\\'",
                                  {ctx.OrgId(), db::EscapeLike(prefix) + "%"})
                           .rows) {
    // The LIKE pattern guarantees that the reference is at least as long as the prefix, so substr
    // cannot throw.
    std::string tail = r["reference"].AsString().substr(prefix.size());
    // Keeps plain numbers only. For the prefix "V-26-", the duplicate "V-26-0041-2" leaves
    // "0041-2" and is skipped, so it does not disturb the yearly count. The limit of 9 digits
    // keeps stoll within range.
    if (tail.empty() || tail.size() > 9 || tail.find_first_not_of("0123456789") != std::string::npos) continue;
    // Compared as numbers, because as text "9" would rank above "10".
    highest = std::max<std::int64_t>(highest, std::stoll(tail));
  }
  return highest;
}

// The next free "<base>-<n>" (n from 1) of the organisation.
std::string NextInFamily(Context& ctx, const std::string& base) {
  // Gaps are not filled: with "V-26-0041-1" and "V-26-0041-3" present, the base "V-26-0041" gives
  // "V-26-0041-4".
  return base + "-" + std::to_string(HighestNumberAfter(ctx, base + "-") + 1);
}

// A fresh "V-YY-NNNN": the year of now, the next number after the highest of that year.
std::string NextPlainReference(Context& ctx) {
  // Takes characters 2 and 3 of the ISO instant, so 2026 gives "V-26-" and the numbering starts
  // afresh each year.
  std::string prefix = "V-" + NowIso().substr(2, 2) + "-";
  char buf[16];
  // Pads to four digits but does not cut: 41 gives "0042" and 9999 gives "10000". At most ten
  // digits can come out, since the highest number read has nine, so the buffer is large enough.
  std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(HighestNumberAfter(ctx, prefix) + 1));
  return prefix + buf;
}

// SQLite and the other engine keep their catalogues in different places, hence the two queries.
bool TableExists(Context& ctx, const std::string& table) {
  if (ctx.db().engine() == db::Engine::kSqlite)
    return !ctx.db().Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table}).empty();
  return !ctx.db().Query("SELECT 1 FROM information_schema.tables WHERE table_name = ?", {table}).empty();
}

// The reference of the organisation's row of `table` (contracts, missions), or 404.
std::string SourceReference(Context& ctx, const std::string& table, const std::string& id, const char* what) {
  // A table that does not exist yet answers 404, the same as an unknown id, instead of failing on
  // the query.
  if (TableExists(ctx, table)) {
    // The table name is joined into the SQL because it cannot be a bound parameter, so callers
    // must pass a fixed name and not request input.
    auto rows = ctx.db().Query("SELECT reference FROM " + table + " WHERE id = ? AND organization_id = ?", {id, ctx.OrgId()});
    // An empty reference is refused as well, since it could not serve as the base of a family.
    if (!rows.empty() && !rows.rows[0]["reference"].AsString().empty()) return rows.rows[0]["reference"].AsString();
  }
  throw ApiError(404, "NOT_FOUND", std::string(what) + " introuvable.");
}

// The first non-empty parameter wins, in the order duplicate_of, contract_id, mission_id; with
// none, the plain yearly number is used. The answer is a suggestion and reserves nothing, so the
// reference is checked again when the voyage is saved.
Response NextReference(Request& req, Context& ctx) {
  std::string reference;
  if (auto v = req.QueryParam("duplicate_of"); v && !v->empty())
    reference = NextInFamily(ctx, LoadVoyage(ctx, *v)["reference"].AsString());
  else if (auto c = req.QueryParam("contract_id"); c && !c->empty())
    reference = NextInFamily(ctx, SourceReference(ctx, "contracts", *c, "Contrat"));
  else if (auto m = req.QueryParam("mission_id"); m && !m->empty())
    reference = NextInFamily(ctx, SourceReference(ctx, "missions", *m, "Service"));
  else
    reference = NextPlainReference(ctx);
  return Response::Json({{"reference", reference}});
}

// ---- list ----

Response ListVoyages(Request& req, Context& ctx) {
  // The condition and its parameters grow together, in the same order. Both the page query and the
  // count use them, so each of those must name the table v.
  std::string where = "WHERE v.organization_id = ?";
  db::Params params{ctx.OrgId()};
  FieldErrors errors;
  auto status = req.QueryParam("status");
  // Absent, empty and "all" have the same effect: every status except cancelled. Cancelled voyages
  // are listed when status=cancelled is asked for.
  if (status && !status->empty() && *status != "all") {
    // The error is recorded and the filter is still built; the throw further down stops the
    // request before a query runs.
    if (!kStatuses.count(*status)) errors.Add("status", "Valeur non autorisée.");
    where += " AND v.status = ?";
    params.emplace_back(*status);
  } else {
    where += " AND v.status <> 'cancelled'";
  }
  if (auto boat = req.QueryParam("boatId"); boat && !boat->empty()) {
    where += " AND v.boat_id = ?";
    params.emplace_back(*boat);
  }
  if (auto month = req.QueryParam("month"); month && !month->empty()) {
    // The length test rejects "2026-3", and adding a day lets the date parser reject a month such
    // as "2026-13".
    if (month->size() != 7 || !ParseIso(*month + "-01")) errors.Add("month", "Mois invalide (AAAA-MM).");
    where += " AND v.month_key = ?";
    params.emplace_back(*month);
  }
  errors.ThrowIfAny();
  // atoi gives 0 for text that is not a number, and 0 or less means the fallback. So pageSize=abc
  // gives 100, pageSize=900 is cut to 500, and page=-2 gives 1.
  auto int_param = [&](const char* name, int fallback, int max) {
    auto v = req.QueryParam(name);
    int n = v ? std::atoi(v->c_str()) : fallback;
    return std::clamp(n <= 0 ? fallback : n, 1, max);
  };
  int page_size = int_param("pageSize", 100, 500), page = int_param("page", 1, 1'000'000);
  // The id breaks ties between equal created_at values, so a voyage keeps its place from page to
  // page. The largest offset, 999,999 * 500 = 499,999,500, still fits an int.
  auto rows = ctx.db().Query(std::string(kVoyageSelect) + where + " ORDER BY v.created_at DESC, v.id DESC LIMIT " +
                                 std::to_string(page_size) + " OFFSET " + std::to_string((page - 1) * page_size),
                             params);
  json::array data;
  for (const auto& r : rows.rows) data.push_back(VoyageToJson(r));
  // Counts with the same filter but without the page limits, so the total covers all pages.
  auto total = ctx.db().Query("SELECT COUNT(*) AS n FROM voyages v " + where, params).rows[0]["n"].AsInt();
  // Ignores the filters above, so the client can offer every month the organisation has, whichever
  // one is being shown.
  json::array months;
  for (const auto& r : ctx.db()
                           .Query("SELECT DISTINCT month_key FROM voyages WHERE organization_id = ? AND month_key <> '' "
                                  "ORDER BY month_key DESC",
                                  {ctx.OrgId()})
                           .rows)
    months.push_back(r["month_key"].ToJson());
  return Response::Json({{"data", std::move(data)}, {"total", total}, {"months", std::move(months)}});
}

// ---- create / patch ----

std::string InsertVoyage(Context& ctx, const Columns& cols) {
  // One instant serves both created_at and updated_at, so a new voyage shows them equal.
  std::string id = NewUuid(), now = NowIso();
  // Six names but five marks: month_key starts as an empty literal and takes no parameter. Each
  // extra column must add a name, a mark and a parameter in step.
  std::string names = "id, organization_id, created_by, created_at, updated_at, month_key", marks = "?, ?, ?, ?, ?, ''";
  db::Params params{id, ctx.OrgId(), ctx.user().user_id, now, now};
  for (const auto& [w, v] : cols) {
    names += ", " + w->column;
    marks += ", ?";
    params.push_back(v);
  }
  ctx.db().Query("INSERT INTO voyages (" + names + ") VALUES (" + marks + ")", params);
  // Runs after the insert because the month is derived from the stored dates.
  RefreshMonthKey(ctx.db(), id);
  return id;
}

Response CreateVoyage(Request& req, Context& ctx, ItineraryQueue& queue) {
  auto body = req.Json();
  FieldErrors errors;
  auto cols = ConvertWriteBody(body, errors);
  // Looks for absent keys only. A boatId sent as null has already been refused by the conversion,
  // so neither case is reported twice.
  for (const char* required : {"boatId", "reference"})
    if (!body.contains(required)) errors.Add(required, "Ce champ est obligatoire.");
  CheckBoat(ctx, cols, errors);
  errors.ThrowIfAny();
  // Runs once the field errors are cleared, because a taken reference is a 409 of its own and not
  // a field error.
  for (const auto& [w, v] : cols)
    if (w->column == "reference") CheckReferenceFree(ctx, v.AsString(), "");
  std::string id = InsertVoyage(ctx, cols);
  MarkItineraryStale(ctx, queue, id);
  PublishVoyageChanged(ctx, id, "created");
  // Reads the voyage again, so the answer carries the stored and computed values and not just what
  // was sent.
  return Response::Json(GetVoyage(ctx, id), 201);
}

// Compares each sent value with the stored one and carries on with the real changes. Frozen fields
// are judged on those, and the refusal comes before the update, so a patch is applied whole or not
// at all.
Response PatchVoyage(Request& req, Context& ctx, ItineraryQueue& queue) {
  const std::string id = req.Param("id");
  auto current = LoadVoyage(ctx, id);
  auto body = req.Json();
  FieldErrors errors;
  auto cols = ConvertWriteBody(body, errors);
  CheckBoat(ctx, cols, errors);
  errors.ThrowIfAny();

  bool closed = IsClosed(current["status"].AsString());
  // A voyage counts as chartered when it carries a charterer's name.
  bool chartered = !current["charter_affreteur_name"].AsString().empty();
  json::array frozen;
  bool route_changed = false;
  Columns changed;
  for (const auto& [w, v] : cols) {
    // Skipping unchanged values first lets a client send the whole record back, even for a closed
    // voyage, without being refused for frozen fields it did not touch.
    if (SameValue(current[w->column], v)) continue;
    // Each condition tests its own bit. The contract's freeze value is 2: on a closed voyage 2 & 1
    // is 0 and the change passes, on a chartered one 2 & 2 is not 0 and it is refused.
    if ((closed && (w->freeze & kFrozenWhenClosed)) || (chartered && (w->freeze & kFixedByCharter)))
      frozen.emplace_back(w->field.name);
    route_changed = route_changed || w->affects_route;
    changed.emplace_back(w, v);
  }
  // All the frozen fields are named in one refusal. When a voyage is both closed and chartered,
  // the message for closed is the one given.
  if (!frozen.empty()) {
    std::string message =
        closed ? std::string("Voyage ") + (current["status"].AsString() == "completed" ? "terminé" : "annulé") +
                     " : le bateau, les ports, la cargaison et le tirant d'eau sont figés."
               : "Le contrat, le bateau, les ports et la cargaison sont fixés par le contrat de l'affréteur.";
    throw ApiError(409, "VOYAGE_FIELDS_FROZEN", message, json::object{{"fields", std::move(frozen)}});
  }
  for (const auto& [w, v] : changed)
    if (w->column == "reference") CheckReferenceFree(ctx, v.AsString(), id);

  // The first save of a duplicate keeps it.
  std::string sets = "updated_at = ?, is_unsaved_duplicate = FALSE";
  // Parameters follow the text of the statement: updated_at, then the changed columns, then the id
  // for the WHERE. A patch that changes nothing still updates the time and clears the duplicate
  // flag.
  db::Params params{NowIso()};
  for (const auto& [w, v] : changed) {
    sets += ", " + w->column + " = ?";
    params.push_back(v);
  }
  params.emplace_back(id);
  ctx.db().Query("UPDATE voyages SET " + sets + " WHERE id = ?", params);
  RefreshMonthKey(ctx.db(), id);
  // The planned departure is not frozen on closing, so a closed voyage can get here with a route
  // change; its itinerary is then left as it was.
  if (route_changed && !closed) MarkItineraryStale(ctx, queue, id);
  PublishVoyageChanged(ctx, id, "updated");
  return Response::Json(GetVoyage(ctx, id));
}

// ---- duplicate / discard ----

Response DuplicateVoyage(Request& req, Context& ctx, ItineraryQueue& queue) {
  auto source = LoadVoyage(ctx, req.Param("id"));
  Columns cols;
  // Copies the write fields and nothing else, so status, actual times, readings and cancellation
  // stay behind. A field added to the table is duplicated without a change here. Copying
  // "V-26-0041" gives "V-26-0041-1", and copying that gives "V-26-0041-1-1".
  for (const auto& w : WriteFields())
    cols.emplace_back(&w, w.column == "reference" ? db::Value(NextInFamily(ctx, source["reference"].AsString()))
                                                  : source[w.column]);
  std::string id = InsertVoyage(ctx, cols);
  // These two columns are not write fields, so the insert cannot set them. The flag makes the copy
  // discardable until it is first saved.
  ctx.db().Query("UPDATE voyages SET is_unsaved_duplicate = TRUE, duplicate_of_id = ? WHERE id = ?",
                 {source["id"].AsString(), id});
  CopyStops(ctx, source["id"].AsString(), id);
  MarkItineraryStale(ctx, queue, id);
  PublishVoyageChanged(ctx, id, "created");
  return Response::Json(GetVoyage(ctx, id), 201);
}

Response DiscardVoyage(Request& req, Context& ctx) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  // Both conditions are needed: saving the copy clears the flag, and a voyage past planned has a
  // history to keep.
  if (!voyage["is_unsaved_duplicate"].AsBool() || voyage["status"].AsString() != "planned")
    throw ApiError(409, "VOYAGE_NOT_DISCARDABLE",
                   "Seul un voyage dupliqué et jamais enregistré peut être abandonné ainsi.");
  const std::string id = req.Param("id");
  // Rows that refer to the voyage go first, so none is left pointing at a voyage that is gone. A
  // new table keyed by voyage_id has to be added here.
  for (const char* table : {"planned_locks", "voyage_routes", "voyage_stops", "voyage_events", "voyage_engine_readings"})
    ctx.db().Query(std::string("DELETE FROM ") + table + " WHERE voyage_id = ?", {id});
  ctx.db().Query("DELETE FROM voyages WHERE id = ? AND organization_id = ?", {id, ctx.OrgId()});
  PublishVoyageChanged(ctx, id, "deleted");
  return Response::NoContent();
}

// ---- status machine ----

[[noreturn]] void RefuseTransition(const std::string& status, const std::string& action) {
  // The status must be one of these four, as at() throws for any other. `action` is a French past
  // participle placed in the sentence: cancelling a completed voyage reads "Ce voyage est terminé
  // : il ne peut pas être annulé."
  static const std::map<std::string, std::string> kStatusText = {
      {"planned", "planifié"}, {"in_progress", "en cours"}, {"completed", "terminé"}, {"cancelled", "annulé"}};
  throw ApiError(409, "VOYAGE_INVALID_STATUS",
                 "Ce voyage est " + kStatusText.at(status) + " : il ne peut pas être " + action + ".",
                 json::object{{"status", status}});
}

Response StartVoyage(Request& req, Context& ctx) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  if (voyage["status"].AsString() != "planned") RefuseTransition(voyage["status"].AsString(), "démarré");
  const std::string boat = voyage["boat_id"].AsString();
  // Reads the body before the boat row is locked, which keeps the wait short for other starts of
  // that boat.
  auto readings = ReadReadings(ctx, req.Json(), "engineHoursStart", boat);
  // One running voyage per boat: serialise the starts of a boat (SQLite writes are serial already).
  if (ctx.db().engine() == db::Engine::kPostgres)
    ctx.db().Query("SELECT id FROM boats WHERE id = ? FOR UPDATE", {boat});
  // Runs after the row lock, which PostgreSQL holds until the transaction ends; a second start
  // therefore waits and then sees the first voyage as running.
  auto running = ctx.db().Query("SELECT reference FROM voyages WHERE boat_id = ? AND status = 'in_progress' AND id <> ?",
                                {boat, voyage["id"].AsString()});
  if (!running.empty()) {
    auto reference = running.rows[0]["reference"].AsString();
    throw ApiError(409, "VOYAGE_ALREADY_IN_PROGRESS",
                   "Le voyage " + reference + " est déjà en cours sur ce bateau. Terminez-le avant d'en démarrer un autre.",
                   json::object{{"reference", reference}});
  }
  std::string at = FormatIso(readings.at);
  // Also clears the duplicate flag, since a started voyage is one to keep.
  ctx.db().Query(
      "UPDATE voyages SET status = 'in_progress', departure_actual_at = ?, fuel_tank_level_start_liters = ?, "
      "engine_hours_start = ?, is_unsaved_duplicate = FALSE, updated_at = ? WHERE id = ?",
      {at, readings.fuel, readings.main_hours, NowIso(), voyage["id"].AsString()});
  RecordReadings(ctx, voyage["id"].AsString(), "start", readings);
  // The actual departure decides the month when the voyage has no arrival date, so it is worked
  // out again here.
  RefreshMonthKey(ctx.db(), voyage["id"].AsString());
  PublishVoyageChanged(ctx, voyage["id"].AsString(), "started");
  return Response::NoContent();
}

Response EndVoyage(Request& req, Context& ctx) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  if (voyage["status"].AsString() != "in_progress") RefuseTransition(voyage["status"].AsString(), "terminé");
  std::optional<double> started_at_hours;
  // Left empty when the start recorded no hours, so that a missing reading is not passed on as 0.
  if (!voyage["engine_hours_start"].IsNull()) started_at_hours = voyage["engine_hours_start"].AsDouble();
  auto readings = ReadReadings(ctx, req.Json(), "engineHoursEnd", voyage["boat_id"].AsString(), started_at_hours);
  FieldErrors errors;
  // Skipped when the stored departure cannot be parsed. An arrival at the very instant of
  // departure is accepted.
  if (auto departed = ParseIso(voyage["departure_actual_at"].AsString()); departed && readings.at < *departed)
    errors.Add("actualAt", "L'heure d'arrivée ne peut pas précéder l'heure de départ.");
  errors.ThrowIfAny();
  // Asked before the update, so a blocked voyage stays in progress; the text returned becomes the
  // message of the 409.
  if (auto blocked = EndBlockedBy(ctx, voyage["id"].AsString()))
    throw ApiError(409, "VOYAGE_END_BLOCKED", *blocked);
  ctx.db().Query(
      "UPDATE voyages SET status = 'completed', arrival_actual_at = ?, fuel_tank_level_end_liters = ?, "
      "engine_hours_end = ?, updated_at = ? WHERE id = ?",
      {FormatIso(readings.at), readings.fuel, readings.main_hours, NowIso(), voyage["id"].AsString()});
  RecordReadings(ctx, voyage["id"].AsString(), "end", readings);
  // The actual arrival ranks first in the month rule: a voyage planned to arrive on 31 March that
  // arrives on 1 April moves to April.
  RefreshMonthKey(ctx.db(), voyage["id"].AsString());
  PublishVoyageChanged(ctx, voyage["id"].AsString(), "ended");
  // Maintenance plans recompute their due dates here once they exist; none is due without them.
  return Response::Json({{"maintenance_due", json::array()}});
}

Response CancelVoyage(Request& req, Context& ctx) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  if (voyage["status"].AsString() != "planned") RefuseTransition(voyage["status"].AsString(), "annulé");
  auto body = req.Json();
  std::string reason;
  // A reason that is missing or not a string is ignored, so it does not stop the cancellation.
  if (auto it = body.find("reason"); it != body.end() && it->value().is_string()) reason = it->value().as_string();
  if (reason.size() > 1000) reason.resize(1000);
  // Taken once so that cancelled_at and updated_at hold the same instant.
  std::string now = NowIso();
  // An empty reason is stored as null. No voyage date changes here, so the month needs no refresh.
  ctx.db().Query(
      "UPDATE voyages SET status = 'cancelled', cancel_reason = ?, cancelled_at = ?, is_unsaved_duplicate = FALSE, "
      "updated_at = ? WHERE id = ?",
      {reason.empty() ? db::Value() : db::Value(reason), now, now, voyage["id"].AsString()});
  PublishVoyageChanged(ctx, voyage["id"].AsString(), "cancelled");
  return Response::NoContent();
}

Response ListEvents(Request& req, Context& ctx) {
  // Called for its check alone: without it, an unknown voyage would answer an empty list and not
  // an error.
  LoadVoyage(ctx, req.Param("id"));
  json::array data;
  // created_at and then id settle events of the same instant, so the order is the same on each
  // read.
  for (const auto& r : ctx.db()
                           .Query("SELECT * FROM voyage_events WHERE voyage_id = ? AND organization_id = ? "
                                  "ORDER BY event_at, created_at, id",
                                  {req.Param("id"), ctx.OrgId()})
                           .rows)
    data.push_back(EventToJson(r));
  return Response::Json({{"data", std::move(data)}});
}

}  // namespace

void RegisterVoyageRoutes(http::Router& router, Services& services, VoyagePorts ports) {
  // One queue is shared by the voyage, stop and itinerary routes. The handlers hold it by shared
  // pointer, so it lives as long as they do.
  auto worker = std::shared_ptr<ItineraryQueue>(std::make_shared<JobItineraryQueue>(services, ports.network));
  // Adapts a handler that needs the queue to the two-argument form used by the others; the pointer
  // is captured by value so the handler outlasts this function.
  auto with_queue = [worker](Response (*fn)(Request&, Context&, ItineraryQueue&)) {
    return [worker, fn](Request& req, Context& ctx) { return fn(req, ctx, *worker); };
  };
  router.Add({"GET", "/api/voyages", http::Auth::kMember, "voyage:view", ListVoyages});
  router.Add({"GET", "/api/voyages/next-reference", http::Auth::kMember, "voyage:view", NextReference});
  router.Add({"POST", "/api/voyages", http::Auth::kMember, "voyage:create", with_queue(CreateVoyage)});
  router.Add({"GET", "/api/voyages/{id}", http::Auth::kMember, "voyage:view",
              [](Request& req, Context& ctx) { return Response::Json(GetVoyage(ctx, req.Param("id"))); }});
  router.Add({"PATCH", "/api/voyages/{id}", http::Auth::kMember, "voyage:update", with_queue(PatchVoyage)});
  router.Add({"POST", "/api/voyages/{id}/duplicate", http::Auth::kMember, "voyage:create", with_queue(DuplicateVoyage)});
  // Discarding asks for the same permission as duplicating, so whoever can make a copy can also
  // drop it.
  router.Add({"POST", "/api/voyages/{id}/discard", http::Auth::kMember, "voyage:create", DiscardVoyage});
  router.Add({"POST", "/api/voyages/{id}/start", http::Auth::kMember, "voyage:start", StartVoyage});
  router.Add({"POST", "/api/voyages/{id}/end", http::Auth::kMember, "voyage:end", EndVoyage});
  router.Add({"POST", "/api/voyages/{id}/cancel", http::Auth::kMember, "voyage:cancel", CancelVoyage});
  router.Add({"GET", "/api/voyages/{id}/events", http::Auth::kMember, "voyage:view", ListEvents});
  router.Add({"GET", "/api/boats/{id}/last-readings", http::Auth::kMember, "voyage:view", LastReadings});
  RegisterStopRoutes(router, worker);
  RegisterItineraryRoutes(router, worker, ports);
}

}  // namespace halovarde::voyages
