// The voyage's journal: list, record, edit and delete events.
#include <boost/json.hpp>

#include "core/capabilities.h"
#include "core/storage/file_store.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "fleet/fleet.h"
#include "journal/event_record.h"
#include "journal/event_rules.h"
#include "journal/handler_support.h"
#include "journal/journal.h"
#include "journal/routes.h"
#include "journal/store.h"
#include "reference/text.h"
#include "voyages/voyages.h"

namespace halovarde::journal {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;
using http::Request;
using http::Response;

namespace {

// Events are written while the voyage runs, and after its end (a queued write may land late);
// never on a planned or cancelled voyage.
void RequireJournalOpen(const db::Row& voyage) {
  // Creating, editing and deleting all pass through this check; the status is also returned in the
  // conflict so that the client can see which case it met.
  std::string status = voyage["status"].AsString();
  if (status != "in_progress" && status != "completed")
    throw ApiError::Conflict("VOYAGE_INVALID_STATUS",
                             status == "planned" ? "Démarrez le voyage pour saisir des événements."
                                                 : "Ce voyage est annulé : son journal est fermé.",
                             json::object{{"status", status}});
}

// Both a missing value and a stored null become an empty optional, so that an unknown count is not
// taken for zero.
std::optional<long long> Count(const db::Value* v) {
  return v && !v->IsNull() ? std::optional<long long>(v->AsInt()) : std::nullopt;
}

// The reference berth named like the mooring place, or the nearest within 300 m of the position.
db::Value MatchBerth(const reference::Network& net, const db::Value& location, const db::Value& lat, const db::Value& lng) {
  // The name is tried first and wins over the position: a mooring named after a known berth keeps
  // it even when its coordinates lie near another.
  const auto& ports = net.dataset().ports;
  if (!location.IsNull()) {
    // Both sides are folded before comparison, so the match does not depend on the exact spelling
    // of the name.
    std::string wanted = reference::FoldForSearch(location.AsString());
    for (const auto& p : ports)
      if (p.kind == "berth" && reference::FoldForSearch(p.name) == wanted) return p.name;
  }
  // The point is given longitude first. Only the five nearest places are looked at, so a berth
  // behind five places of another kind is not found.
  if (!lat.IsNull() && !lng.IsNull())
    for (const auto& hit : net.NearestPlaces({lng.AsDouble(), lat.AsDouble()}, 5, 300))
      if (hit.kind == "berth") return ports.at(hit.index).name;
  // A null, which clears the berth stored earlier when an edit no longer matches one.
  return {};
}

// True when the photo was stored for the caller's organisation ("/api/storage/file/<key>" or
// "local://<path>", as the upload answers them).
bool PhotoOfOrganisation(Context& ctx, const std::string& url) {
  auto& files = Caps(ctx).Files();
  const std::string file_prefix = "/api/storage/file/", local_prefix = "local://";
  // The lookup is made under the caller's organisation, so a file of another one gives the same
  // answer as an unknown key.
  if (url.rfind(file_prefix, 0) == 0) return files.Find(ctx.db(), ctx.OrgId(), url.substr(file_prefix.size())).has_value();
  if (url.rfind(local_prefix, 0) == 0)
    return files.FindByLocalPath(ctx.db(), ctx.OrgId(), url.substr(local_prefix.size())).has_value();
  return false;
}

// Checks what the draft names against the database (lock, stop, barge, engines, photos) and the
// counts of the event as it will stand (`current`: the stored row when editing), and completes
// the draft with the columns derived from them (lock name, berth, readings with labels, photos).
void ResolveDraft(Context& ctx, const JournalDeps& deps, const db::Row& voyage, const db::Row* current,
                  EventDraft& draft, FieldErrors& errors) {
  // Problems are collected in `errors`, not thrown, so one answer can name several wrong fields.
  // The draft may be left incomplete then, and callers must call ThrowIfAny before writing it.
  const std::string voyage_id = voyage["id"].AsString();
  // The value a column will have after the write: the one sent, even if null, else the stored one,
  // else null for a new event.
  auto now_value = [&](const char* column) -> db::Value {
    if (const auto* v = draft.Find(column)) return *v;
    return current ? (*current)[column] : db::Value();
  };
  auto net = deps.network->Current();
  // The name is always written along with the id. When the lock is removed by a null, the old name
  // is cleared as well instead of staying behind.
  if (const auto* lock = draft.Find("lock_id")) {
    db::Value name;
    if (!lock->IsNull()) {
      const auto* found = net->FindLock(lock->AsString());
      if (!found) errors.Add("lockId", "Écluse inconnue du référentiel.");
      else name = found->name;
    }
    draft.columns.emplace_back("lock_name", name);
  }
  if (const auto* stop = draft.Find("voyage_stop_id"); stop && !stop->IsNull()) {
    auto stops = voyages::StopsOf(ctx.db(), ctx.OrgId(), voyage_id);
    // The stop must belong to this voyage; one from another voyage of the same organisation is
    // refused too.
    if (std::none_of(stops.begin(), stops.end(), [&](const auto& s) { return s.id == stop->AsString(); }))
      errors.Add("voyageStopId", "Escale inconnue pour ce voyage.");
  }
  // Convoy units are not recorded yet: no barge belongs to any voyage.
  if (const auto* barge = draft.Find("voyage_barge_id"); barge && !barge->IsNull())
    errors.Add("voyageBargeId", "Unité de convoi inconnue pour ce voyage.");
  // The engine's label and main flag are copied into the reading, so the event can be shown
  // without looking the engine up again.
  if (draft.engine_readings) {
    auto engines = fleet::CountingEngines(ctx.db(), ctx.OrgId(), voyage["boat_id"].AsString());
    json::array readings;
    for (const auto& [engine_id, hours] : *draft.engine_readings) {
      auto it = std::find_if(engines.begin(), engines.end(), [&](const auto& e) { return e.id == engine_id; });
      if (it == engines.end()) {
        errors.Add("engineReadings", "Moteur inconnu pour ce bateau.");
        // One unknown engine is enough to refuse the list, so the loop stops and the message is
        // given once.
        break;
      }
      readings.push_back({{"boat_engine_id", it->id}, {"label", it->label}, {"is_main", it->is_main}, {"hours", hours}});
    }
    draft.columns.emplace_back("engine_readings", json::serialize(readings));
  }
  if (draft.photo_urls) {
    json::array photos;
    for (const auto& url : *draft.photo_urls) {
      if (!PhotoOfOrganisation(ctx, url)) {
        errors.Add("photoUrls", "Photo inconnue : téléversez-la d'abord.");
        break;
      }
      photos.emplace_back(url);
    }
    draft.columns.emplace_back("photo_urls", json::serialize(photos));
  }
  // Any one of the three fields makes the berth be worked out again from all of them. If an edit
  // sends only a latitude, the stored place name and longitude still take part.
  if (draft.Find("mooring_location") || draft.Find("latitude") || draft.Find("longitude"))
    draft.columns.emplace_back("berth_name", MatchBerth(*net, now_value("mooring_location"), now_value("latitude"),
                                                        now_value("longitude")));
  // The two counts are judged together even when one is sent: if an edit lowers the total to 2
  // while 4 dangerous ones are stored, the rule sees 2 and 4.
  if (draft.Find("container_count") || draft.Find("container_count_dangerous")) {
    auto boxes = now_value("container_count"), dangerous = now_value("container_count_dangerous");
    auto refusal = DangerousBoxesRefusal(Count(&boxes), Count(&dangerous));
    if (!refusal.empty()) errors.Add("containerCountDangerous", refusal);
  }
}

// The event is read again after the insert, so the answer holds what the database kept, derived
// columns included.
Response EventAnswer(Context& ctx, const std::string& voyage_id, const std::string& id, int status) {
  auto row = store::LiveEvent(ctx.db(), ctx.OrgId(), voyage_id, id);
  if (!row) throw ApiError::NotFound();
  return Response::Json(EventToJson(*row), status);
}

// A creation already recorded under this id: the stored event when it is this voyage's, gone
// when it was deleted since, and a conflict that tells nothing otherwise.
Response AnswerTakenId(Context& ctx, const db::Row& taken, const std::string& voyage_id) {
  // Ids are looked up across organisations, so this test must come first: past it, the answers
  // reveal that the event exists or was deleted.
  if (taken["voyage_id"].AsString() != voyage_id || taken["organization_id"].AsString() != ctx.OrgId())
    throw ApiError::Conflict("ID_TAKEN", "Cet identifiant est déjà utilisé.");
  if (!taken["deleted_at"].IsNull()) throw ApiError::Gone("EVENT_DELETED", "Cet événement a été supprimé du journal.");
  // A 200 instead of a 201 tells the client that nothing new was written. The body of the repeated
  // call is neither compared with the stored event nor applied to it.
  return Response::Json(EventToJson(taken), 200);
}

Response ListEvents(Request& req, Context& ctx, const JournalDeps&) {
  const std::string voyage_id = req.Param("id");
  CallersVoyage(ctx, voyage_id);
  json::array data;
  for (const auto& r : OrderedEvents(ctx.db(), ctx.OrgId(), voyage_id)) data.push_back(EventToJson(r));
  return Response::Json({{"data", std::move(data)}});
}

// The client may choose the event's id, which makes a repeated call harmless: a second sending
// finds the first one's row. Checks run from the id to the voyage's status and then the fields,
// and nothing is written until all have passed.
Response CreateEvent(Request& req, Context& ctx, const JournalDeps& deps) {
  const std::string voyage_id = req.Param("id");
  auto voyage = CallersVoyage(ctx, voyage_id);
  const auto& body = req.Json();
  std::string id = NewUuid();
  if (const auto* sent = body.if_contains("id"); sent && !sent->is_null()) {
    if (!sent->is_string() || !reference::LooksLikeUuid(sent->as_string()))
      throw http::FieldErrors::One("id", "Identifiant UUID attendu.");
    id = std::string(sent->as_string());
    // Answered before the status check, so a client repeating a call gets its stored event back
    // even if the voyage was cancelled in between.
    if (auto taken = store::AnyEvent(ctx.db(), id)) return AnswerTakenId(ctx, *taken, voyage_id);
  }
  RequireJournalOpen(voyage);
  FieldErrors errors;
  const auto* type_value = body.if_contains("eventType");
  // A missing type, or one that is not text, becomes an empty string and goes through the same
  // check as an unknown one.
  std::string type = type_value && type_value->is_string() ? std::string(type_value->as_string()) : "";
  if (!IsEventType(type)) errors.Add("eventType", "Type d'événement inconnu.");
  else if (HasOwnCall(type)) errors.Add("eventType", "Ce type d'événement s'enregistre par son propre appel.");
  auto draft = ReadEventBody(body, true, errors);
  ResolveDraft(ctx, deps, voyage, nullptr, draft, errors);
  // The last point at which the request can be refused for its fields; the draft is complete and
  // consistent after it.
  errors.ThrowIfAny();
  // Dereferenced below without a check: this counts on ReadEventBody, called for a creation,
  // either to supply `event_at` or to record an error.
  const auto* at = draft.Find("event_at");
  bool inserted = store::InsertEvent(
      ctx.db(), {.id = id,
                 .org = ctx.OrgId(),
                 .voyage_id = voyage_id,
                 .type = type,
                 .at = at->AsString(),
                 .columns = draft.columns,
                 .created_by = ctx.user().user_id,
                 .created_by_name = AuthorName(ctx.db(), ctx.user().user_id, ctx.user().email)});
  // The id was free at the first lookup but another request took it before this insert. The answer
  // is then the same as if it had been found at once.
  if (!inserted) return AnswerTakenId(ctx, *store::AnyEvent(ctx.db(), id), voyage_id);
  voyages::PublishVoyageChanged(ctx, voyage_id, "events");
  return EventAnswer(ctx, voyage_id, id, 201);
}

// These two events mirror the voyage's own departure and end, so edits to them are carried over
// and they cannot be deleted.
bool IsPhase(const std::string& type) { return type == "voyage_start" || type == "voyage_end"; }

// The main hour-meter of an edited start or end stands for the main engine: its reading in the
// event's list follows it (the list as sent, else as stored).
void MainHoursIntoReadings(Context& ctx, const db::Row& voyage, const db::Row& current, EventDraft& draft) {
  // Used by PatchEvent before ResolveDraft, which turns the list into the stored column; called
  // later, the change would be lost. A meter that is absent or null leaves the readings alone.
  const auto* hours = draft.Find("engine_hours");
  if (!hours || hours->IsNull()) return;
  auto engines = fleet::CountingEngines(ctx.db(), ctx.OrgId(), voyage["boat_id"].AsString());
  auto main = std::find_if(engines.begin(), engines.end(), [](const auto& e) { return e.is_main; });
  if (main == engines.end()) return;
  // Starting from the stored list keeps the other engines. With 1200 h stored for the main engine
  // and 300 h for another, an edit to 1210 gives 1210 and 300, not a list of one.
  if (!draft.engine_readings) {
    draft.engine_readings.emplace();
    const auto stored = EventToJson(current);  // kept alive for the loop over its member
    for (const auto& r : stored.at("engine_readings").as_array())
      draft.engine_readings->emplace_back(std::string(r.at("boat_engine_id").as_string()), r.at("hours").to_number<double>());
  }
  auto& list = *draft.engine_readings;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.first == main->id; });
  // The main engine had no reading yet, so one is added instead of changed.
  if (it == list.end()) list.emplace_back(main->id, hours->AsDouble());
  else it->second = hours->AsDouble();
}

// An edited start or end carried to the voyage (its instant and readings as the event now holds
// them) and to the engines' counters, whose readings of that phase are recorded again.
void CarryPhaseToVoyage(Context& ctx, const std::string& voyage_id, const db::Row& event) {
  // Takes the event as re-read after the update, so fields left out of the edit are passed on with
  // their stored values. Events of other types return at once.
  const std::string type = event["event_type"].AsString();
  if (!IsPhase(type)) return;
  const std::string phase = type == "voyage_start" ? "start" : "end";
  voyages::PhaseEdit edit{event["event_at"].AsString()};
  // A null is left unset in the edit rather than sent as zero, which would read as an empty tank.
  if (!event["fuel_tank_level_liters"].IsNull()) edit.fuel = event["fuel_tank_level_liters"].AsDouble();
  if (!event["engine_hours"].IsNull()) edit.main_hours = event["engine_hours"].AsDouble();
  const auto stored = EventToJson(event);  // kept alive for the loop over its member
  for (const auto& r : stored.at("engine_readings").as_array())
    edit.engines.emplace_back(std::string(r.at("boat_engine_id").as_string()), r.at("hours").to_number<double>());
  voyages::ApplyPhaseEdit(ctx.db(), voyage_id, phase, edit);
  // The counters follow the voyage's own update, and each reading carries the event's instant, not
  // the time of the edit.
  for (const auto& [engine_id, hours] : edit.engines) {
    auto outcome = fleet::ReRecordVoyageReading(ctx, {.engine_id = engine_id, .hours = hours, .recorded_at = edit.at,
                                                      .source = "voyage_" + phase, .voyage_id = voyage_id});
    // The first refused reading ends the request with an error; the engines after it are not
    // tried.
    if (!outcome.ok()) throw fleet::RefusalAsApiError(*outcome.refused);
  }
}

// Merges the sent fields into a stored event. The order matters: the main hour-meter goes into the
// list first, ResolveDraft then checks the result against the current row, and the voyage is
// brought into line once the event is written.
Response PatchEvent(Request& req, Context& ctx, const JournalDeps& deps) {
  const std::string voyage_id = req.Param("id"), id = req.Param("eventId");
  auto voyage = CallersVoyage(ctx, voyage_id);
  // Only live events can be edited, so a deleted one answers 404 here, whereas deleting it again
  // is accepted.
  auto current = store::LiveEvent(ctx.db(), ctx.OrgId(), voyage_id, id);
  if (!current) throw ApiError::NotFound();
  RequireJournalOpen(voyage);
  FieldErrors errors;
  auto draft = ReadEventBody(req.Json(), false, errors);
  if (IsPhase((*current)["event_type"].AsString())) MainHoursIntoReadings(ctx, voyage, *current, draft);
  ResolveDraft(ctx, deps, voyage, &*current, draft, errors);
  errors.ThrowIfAny();
  // An edit that changes no column skips the write, but still goes through the steps below.
  if (!draft.columns.empty()) store::UpdateEvent(ctx.db(), id, draft.columns);
  // Read again because the draft holds only the changed columns, while the voyage needs the whole
  // event.
  auto updated = store::LiveEvent(ctx.db(), ctx.OrgId(), voyage_id, id);
  CarryPhaseToVoyage(ctx, voyage_id, *updated);
  voyages::PublishVoyageChanged(ctx, voyage_id, "events");
  return Response::Json(EventToJson(*updated));
}

Response DeleteEvent(Request& req, Context& ctx, const JournalDeps&) {
  const std::string voyage_id = req.Param("id"), id = req.Param("eventId");
  auto voyage = CallersVoyage(ctx, voyage_id);
  // Looks up deleted events too, to tell one already removed from one that never existed. The
  // lookup is by id alone, so the comparison with the voyage of the path is what ties the event to
  // the caller.
  auto event = store::AnyEvent(ctx.db(), id);
  if (!event || (*event)["voyage_id"].AsString() != voyage_id) throw ApiError::NotFound();
  // Deleting twice gives the same 204, with no second notice, and does so even when the voyage has
  // since been closed to writing.
  if (!(*event)["deleted_at"].IsNull()) return Response::NoContent();
  std::string type = (*event)["event_type"].AsString();
  if (IsPhase(type))
    throw ApiError::Conflict("EVENT_NOT_DELETABLE", "Le départ et la fin du voyage ne se suppriment pas.");
  RequireJournalOpen(voyage);
  // The row is kept and marked, which lets AnswerTakenId refuse a late creation under the same id
  // instead of bringing the event back.
  store::MarkDeleted(ctx.db(), id);
  voyages::PublishVoyageChanged(ctx, voyage_id, "events");
  return Response::NoContent();
}

}  // namespace

// Editing and deleting ask for the same right as creating. The flag given to EventBody matches the
// one its handler gives to ReadEventBody, true for a creation and false for an edit, and the two
// must be changed together.
void RegisterEventHandlers(http::Router& router, const JournalDeps& deps) {
  const std::string base = "/api/voyages/{id}/events";
  router.Add({"GET", base, http::Auth::kMember, "voyage:view", Bind(deps, ListEvents)});
  router.Add({"POST", base, http::Auth::kMember, "voyage_event:create", Bind(deps, CreateEvent), true, EventBody(true)});
  router.Add({"PATCH", base + "/{eventId}", http::Auth::kMember, "voyage_event:create", Bind(deps, PatchEvent), true,
              EventBody(false)});
  router.Add({"DELETE", base + "/{eventId}", http::Auth::kMember, "voyage_event:create", Bind(deps, DeleteEvent)});
}

}  // namespace halovarde::journal
