/*
 * Serves a boat's engines and keeps their hour readings in order. EngineResource describes the
 * table once for the generic resource code, while creation, replacement and readings have handlers
 * of their own. First, posted and voyage readings all go through RecordEngineReading, which
 * returns a refusal as a value; RefusalAsApiError turns it into an HTTP error for the routes. A
 * replacement archives the old engine, creates a new one in its place and links the two. Changes
 * are announced as changes of the boat.
 */
#include "fleet/engines.h"

#include <boost/json.hpp>

#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "core/resource/resource.h"
#include "fleet/boats.h"
#include "fleet/fields.h"
#include "fleet/fleet.h"
#include "fleet/providers.h"
#include "fleet/store.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;
using resource::Field;
using resource::FieldType;

namespace {

// Fields a replacement starts from when the form leaves them out.
const char* const kInheritedOnReplace[] = {"label", "is_propulsion", "tracks_hours", "brand", "model"};

// The largest counter reading an engine takes, first reading included.
constexpr double kMaxHours = 1e7;

// Shared by the freeze rule, ReplaceEngine and RecordEngineReading, so the three refusals read the
// same.
constexpr const char* kArchivedText = "Ce moteur a été remplacé : il n'est plus modifiable.";

// "1500.5", "1400": hours as the counter shows them, with at most one decimal.
std::string FormatHours(double h) {
  // Large enough for the accepted range: kMaxHours prints as "10000000.0", ten characters.
  // snprintf would cut a longer text, not overflow.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", h);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

std::string BoatOf(const json::object& engine) { return std::string(engine.at("boat_id").as_string()); }

// voyage_id is present in each answer, and null for a reading that belongs to no voyage.
json::object ReadingJson(const store::Reading& r) {
  return {{"id", r.id},
          {"engine_id", r.engine_id},
          {"hours", r.hours},
          {"recorded_at", r.recorded_at},
          {"source", r.source},
          {"voyage_id", r.voyage_id ? json::value(*r.voyage_id) : json::value(nullptr)}};
}

// "9999" serves as an upper time bound: as text it sorts after the ISO timestamp of any earlier
// year, so the latest reading is found whatever its date.
void WithLastReading(Context& ctx, json::object& engine) {
  auto last = store::LastReadingAt(ctx.db(), std::string(engine.at("id").as_string()), "9999");
  engine["last_reading"] = last ? json::value(json::object{{"hours", last->hours}, {"recordedAt", last->recorded_at}})
                                : json::value(nullptr);
}

// The client's body without the fields the routes decide (the boat comes from the path).
void StripDecidedFields(json::object& body, const json::object* /*current*/) {
  // last_reading is added to answers by WithLastReading, so a client that sends back what it
  // received would carry it. boat_id is not removed here; CreateEngine overwrites it with the one
  // from the path.
  for (const char* key : {"last_reading", "archived_at", "replaced_by_engine_id", "replaces_engine_id"})
    body.erase(key);
}

// Only one main engine per boat: marking one clears the others first (a unique index holds it).
void ClearMainIfClaimed(Context& ctx, resource::Verb, const json::object* current, const json::object& body) {
  // Nothing happens unless the body claims the mark with a true boolean, so taking the mark off an
  // engine can leave the boat with no main engine.
  const auto* main = body.if_contains("is_main");
  if (!main || !main->is_bool() || !main->as_bool()) return;
  // On an update the boat comes from the stored engine, as the body may not name it, and the
  // engine's own id is handed over too. A new engine has neither, so the body must already hold
  // boat_id.
  std::string boat = current ? BoatOf(*current) : std::string(body.at("boat_id").as_string());
  store::ClearMainEngine(ctx.db(), ctx.OrgId(), boat, current ? std::string(current->at("id").as_string()) : "");
}

std::shared_ptr<const resource::Resource> EngineResource() {
  // Built on the first call and then shared unchanged by the routes and the functions below; C++
  // makes this initialisation happen once even with several threads.
  static const auto kResource = [] {
    auto r = std::make_shared<resource::Resource>();
    r->table = "boat_engines";
    r->path = "/api/engines";
    r->parent = resource::Parent{.table = "boats", .field = "boat_id", .path = "/api/boats/{id}/engines"};
    // An engine is guarded as a part of its boat: there is no engine permission, and changing one
    // takes boat:update.
    r->permissions = {"boat:view", "boat:update", "boat:update", "boat:update"};
    // Oldest first, so a replacement engine appears after those already there.
    r->default_sort = "created_at";
    r->default_descending = false;
    // Fields the answers show but a client cannot write; here they concern replacement, which the
    // server records.
    auto computed = [](std::string name) { return Field{.name = std::move(name), .writable = false}; };
    auto power = [](std::string name, double max) { return NumberField(std::move(name), 0, max); };
    Field boat{.name = "boat_id", .required = true};
    boat.references = "boats";
    Field label = TextField("label", 100);
    label.required = true;
    r->fields = {boat, label, FlagField("is_propulsion", true), FlagField("tracks_hours", true), FlagField("is_main", false),
                 TextField("brand", 100), TextField("model", 100), power("power_hp", 50000), power("power_kw", 40000),
                 TextField("serial_number", 100), Field{.name = "commissioning_date", .type = FieldType::kDate},
                 TextField("notes", 2000), computed("replaces_engine_id"), computed("replaced_by_engine_id"),
                 computed("archived_at")};
    r->list_scope = [](const Request& req, std::string& where, db::Params&) {
      // Replaced engines are listed only for "true" or "1"; any other value, such as "yes", leaves
      // them out.
      auto archived = req.QueryParam("include_archived");
      if (!archived || (*archived != "true" && *archived != "1")) where += " AND archived_at IS NULL";
    };
    r->list_total = false;
    // A replaced engine keeps its record as it was.
    r->freeze = [](const json::object& engine) -> std::optional<resource::Frozen> {
      // Covers edits through the generic routes. ReplaceEngine and RecordEngineReading do not rely
      // on it and test archived_at themselves.
      if (engine.at("archived_at").is_null()) return std::nullopt;
      return resource::Frozen{{}, "ENGINE_ARCHIVED", kArchivedText};
    };
    r->prepare = StripDecidedFields;
    r->before_write = ClearMainIfClaimed;
    r->after_write = [](Context& ctx, resource::Verb, const json::object& engine) {
      PublishBoatChanged(ctx, BoatOf(engine), "updated", "engines");
    };
    r->present = WithLastReading;
    return std::shared_ptr<const resource::Resource>(std::move(r));
  }();
  return kResource;
}

// The caller's organisation's live engine on a live boat, as the API answers it; 404 otherwise.
json::object GetEngine(Context& ctx, const std::string& id) {
  auto engine = resource::Get(ctx, *EngineResource(), id);
  WithLastReading(ctx, engine);
  return engine;
}

// The stored reading; the refusal as the API answers it otherwise.
json::object RecordOrThrow(Context& ctx, const NewReading& reading) {
  // A refused outcome holds no reading, so ok() must be tested before `reading` is dereferenced.
  auto outcome = RecordEngineReading(ctx, reading);
  if (!outcome.ok()) throw RefusalAsApiError(*outcome.refused);
  return std::move(*outcome.reading);
}

// Takes initial_hours out of the body, since it is no field of the engine but becomes a reading.
// Absent and null both mean no first reading, while 0 is a real one.
std::optional<double> InitialHours(json::object& body) {
  auto it = body.find("initial_hours");
  if (it == body.end()) return std::nullopt;
  json::value v = it->value();
  body.erase(it);
  if (v.is_null()) return std::nullopt;
  // is_number must come first, because to_number throws on other kinds. Both ends are accepted: 0
  // and 10000000 pass, -1 is refused.
  if (!v.is_number() || !std::isfinite(v.to_number<double>()) || v.to_number<double>() < 0 ||
      v.to_number<double>() > kMaxHours) {
    http::FieldErrors errors;
    errors.Add("initial_hours", "Doit être un nombre d'heures positif.");
    errors.ThrowIfAny();
  }
  return v.to_number<double>();
}

// Used for a plain creation and for the new engine of a replacement. initial_hours must be taken
// out before the resource sees the body, and the reading can only be recorded once the engine has
// an id.
json::object CreateEngine(Context& ctx, const std::string& boat_id, json::object body) {
  RequireBoat(ctx, boat_id);
  StripDecidedFields(body, nullptr);
  auto initial = InitialHours(body);
  body["boat_id"] = boat_id;
  auto engine = resource::Create(ctx, *EngineResource(), body);
  std::string id(engine.at("id").as_string());
  // tracks_hours is read from the created engine, so its default counts too. For an engine without
  // a counter the first hours are dropped, where recording them would be refused with
  // ENGINE_WITHOUT_COUNTER.
  if (initial && engine.at("tracks_hours").as_bool())
    RecordOrThrow(ctx, {.engine_id = id, .hours = *initial, .source = "initial"});
  // Read again, so the answer includes the first reading just recorded.
  return GetEngine(ctx, id);
}

json::object ReplaceEngine(Context& ctx, const FleetProviders& providers, const std::string& old_id, const json::object& sent) {
  json::object old = resource::Get(ctx, *EngineResource(), old_id);
  if (!old.at("archived_at").is_null()) throw ApiError::Conflict("ENGINE_ARCHIVED", kArchivedText);
  json::object body = sent;
  StripDecidedFields(body, nullptr);
  body.erase("is_main");  // the new engine takes the old one's place, main or not
  // Only a missing key is inherited; an explicit null counts as given. With an old brand "DAF" and
  // a body holding just a model, the new engine gets the new model and brand "DAF". Powers, serial
  // number, commissioning date and notes are not carried over.
  for (const char* key : kInheritedOnReplace)
    if (!body.contains(key)) body[key] = old.at(key);
  body["is_main"] = old.at("is_main");
  // The old engine leaves the boat's list first, so it no longer holds the main mark.
  store::ArchiveEngine(ctx.db(), ctx.OrgId(), old_id);
  auto fresh = CreateEngine(ctx, BoatOf(old), std::move(body));
  std::string new_id(fresh.at("id").as_string());
  // Needs both ids, so it can only follow the creation. The listeners come after it and use the
  // same connection, so they see the replacement complete.
  store::LinkReplacement(ctx.db(), ctx.OrgId(), old_id, new_id);
  for (const auto& listener : providers.engine_replaced) listener(ctx.db(), ctx.OrgId(), old_id, new_id);
  return GetEngine(ctx, new_id);
}

// Collects the errors of both fields before throwing, so the client learns of them together.
// Without recorded_at the time stays unset, and RecordEngineReading takes the current one.
NewReading ParseReading(const std::string& engine_id, const json::object& body) {
  http::FieldErrors errors;
  NewReading r{.engine_id = engine_id};
  const auto* hours = body.if_contains("hours");
  if (!hours || !hours->is_number() || !std::isfinite(hours->to_number<double>()) || hours->to_number<double>() < 0 ||
      hours->to_number<double>() > kMaxHours)
    errors.Add("hours", "Nombre d'heures invalide.");
  else r.hours = hours->to_number<double>();
  if (const auto* at = body.if_contains("recorded_at"); at && !at->is_null()) {
    auto t = at->is_string() ? ParseIso(at->as_string()) : std::nullopt;
    // Five minutes of leeway allow for a client clock that runs ahead: at 10:00, a reading dated
    // 10:04 passes and one dated 10:06 is refused. FormatIso then gives accepted times one common
    // form.
    if (!t || *t > Now() + std::chrono::minutes(5)) errors.Add("recorded_at", http::field_message::BadDateTime());
    else r.recorded_at = FormatIso(*t);
  }
  errors.ThrowIfAny();
  return r;
}

}  // namespace

// Checks run from the engine to the value: it must exist, not be archived and have a counter, and
// the hours must fit between the neighbouring readings. Refusals are returned, not thrown, so
// callers other than the routes can decide what to do with them.
ReadingOutcome RecordEngineReading(Context& ctx, const NewReading& reading) {
  auto refuse = [](ReadingRefusal reason, std::string code = "", std::string message = "",
                   std::vector<std::string> messages = {}) {
    return ReadingOutcome{.refused = ReadingRefused{reason, std::move(code), std::move(message), std::move(messages)}};
  };
  std::string at = reading.recorded_at.empty() ? NowIso() : reading.recorded_at;
  if (!store::TouchEngine(ctx.db(), ctx.OrgId(), reading.engine_id)) return refuse(ReadingRefusal::kUnknownEngine);
  auto found = resource::Find(ctx, *EngineResource(), reading.engine_id);
  if (!found) return refuse(ReadingRefusal::kUnknownEngine);
  const json::object& engine = *found;
  if (!engine.at("archived_at").is_null()) return refuse(ReadingRefusal::kArchived, "ENGINE_ARCHIVED", kArchivedText);
  if (!engine.at("tracks_hours").as_bool())
    return refuse(ReadingRefusal::kWithoutCounter, "ENGINE_WITHOUT_COUNTER", "Ce moteur n'a pas de compteur horaire.");

  // A reading may be dated in the past, so it is compared on both sides. Between 1200 h on Monday
  // and 1300 h on Friday, a Wednesday reading of 1250 fits, 1150 is below the earlier one and 1350
  // above the later one. Equal hours are accepted, as for an engine that did not run.
  std::vector<std::string> broken;
  if (auto before = store::LastReadingAt(ctx.db(), reading.engine_id, at); before && reading.hours < before->hours)
    broken.push_back("Inférieur au dernier relevé (" + FormatHours(before->hours) + " h).");
  if (auto after = store::LowestReadingAfter(ctx.db(), reading.engine_id, at); after && reading.hours > *after)
    broken.push_back("Supérieur au relevé suivant (" + FormatHours(*after) + " h).");
  if (!broken.empty()) return refuse(ReadingRefusal::kOutOfOrder, "", "", std::move(broken));

  // The reading may be recorded with no user signed in, in which case no author is passed on.
  std::string id = store::InsertReading(
      ctx.db(), ctx.OrgId(),
      {.engine_id = reading.engine_id, .hours = reading.hours, .recorded_at = at, .source = reading.source,
       .voyage_id = reading.voyage_id},
      ctx.signed_in() ? ctx.user().user_id : std::string());
  // A reading does not go through the resource's write hooks, so the boat's change is announced
  // here.
  PublishBoatChanged(ctx, BoatOf(engine), "updated", "engines");
  return {.reading = ReadingJson(*store::FindReading(ctx.db(), id))};
}

// The voyage's earlier reading from the same source goes first, or it would count against its own
// correction: after 1500 h, a corrected 1480 h would be refused as too low. A refusal is returned
// after that deletion, so the caller decides what becomes of its transaction.
ReadingOutcome ReRecordVoyageReading(Context& ctx, const NewReading& reading) {
  if (reading.voyage_id) store::DeleteVoyageReadings(ctx.db(), reading.engine_id, *reading.voyage_id, reading.source);
  return RecordEngineReading(ctx, reading);
}

// Unknown gives not found, archived or without counter a conflict with its code, and out of order
// one field error on "hours" per message. Leaving out a default case lets the compiler warn when a
// new reason is not handled.
http::ApiError RefusalAsApiError(const ReadingRefused& refused) {
  switch (refused.reason) {
    case ReadingRefusal::kUnknownEngine: return ApiError::NotFound();
    case ReadingRefusal::kArchived:
    case ReadingRefusal::kWithoutCounter: return ApiError::Conflict(refused.code, refused.message);
    case ReadingRefusal::kOutOfOrder: break;
  }
  http::FieldErrors errors;
  for (const auto& m : refused.messages) errors.Add("hours", m);
  return errors.ToError();
}

void RegisterEngineRoutes(http::Router& router, const FleetProviders& providers) {
  // The generic creation route is switched off below, because the one added here also accepts
  // initial_hours.
  auto r = EngineResource();
  const auto& p = r->permissions;
  // A new engine may bring its counter's first reading (`initial_hours`).
  resource::Register(router, r, {.create = false});
  // Uses the same limits as InitialHours, which checks the value again when the body is handled.
  const http::BodyField initial_hours{.name = "initial_hours", .type = http::BodyField::Type::kNumber, .min = 0, .max = kMaxHours};
  auto with_initial_hours = [&](resource::Verb verb) {
    auto body = resource::BodyOf(*r, verb);
    body.fields.push_back(initial_hours);
    return body;
  };
  // A replacement takes the old engine's place, main or not: `is_main` is not the body's to say.
  auto replacement = with_initial_hours(resource::Verb::kPatch);
  // ReplaceEngine discards is_main anyway; removing it here keeps the declared body in line with
  // that. The patch form is the base because fields left out are taken from the old engine.
  std::erase_if(replacement.fields, [](const http::BodyField& f) { return f.name == "is_main"; });
  router.Add({"POST", "/api/boats/{id}/engines", http::Auth::kMember, p.create, [](Request& req, Context& ctx) {
                return Response::Json(CreateEngine(ctx, req.Param("id"), req.Json()), 201);
              }, true, with_initial_hours(resource::Verb::kCreate)});
  // providers is captured by reference and its listeners are read on each call, so it must outlive
  // the router.
  router.Add({"POST", "/api/engines/{id}/replace", http::Auth::kMember, p.update, [&providers](Request& req, Context& ctx) {
                return Response::Json(ReplaceEngine(ctx, providers, req.Param("id"), req.Json()), 201);
              }, true, std::move(replacement)});
  router.Add({"POST", "/api/engines/{id}/readings", http::Auth::kMember, p.update, [](Request& req, Context& ctx) {
                return Response::Json(RecordOrThrow(ctx, ParseReading(req.Param("id"), req.Json())), 201);
              }, true, {.fields = {{.name = "hours", .type = http::BodyField::Type::kNumber, .required = true, .min = 0, .max = kMaxHours},
                                   {.name = "recorded_at", .type = http::BodyField::Type::kTimestamp}},
                        .open = true}});
  router.Add({"GET", "/api/engines/{id}/readings", http::Auth::kMember, p.view, [](Request& req, Context& ctx) {
                // Called only for its 404: without it, an unknown engine would be answered with an
                // empty list.
                resource::Get(ctx, *EngineResource(), req.Param("id"));
                json::array data;
                for (const auto& reading : store::ReadingsOfEngine(ctx.db(), ctx.OrgId(), req.Param("id")))
                  data.push_back(ReadingJson(reading));
                return Response::List(std::move(data));
              }});
}

}  // namespace halovarde::fleet
