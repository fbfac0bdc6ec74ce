// The crew sessions of a boat over HTTP: parse, call crew_sessions.h, answer.
#include <boost/json.hpp>

#include <algorithm>
#include <set>

#include "core/http/api_error.h"
#include "journal/journal.h"
#include "logbook/crew_sessions.h"
#include "logbook/handler_support.h"
#include "logbook/routes.h"
#include "logbook/store.h"
#include "org/users.h"
#include "voyages/voyages.h"

namespace halovarde::logbook {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;
using resource::Field;
using resource::FieldType;

namespace {

// Who may manage the crew's sessions besides holding voyage_event:create.
const std::set<std::string> kManagingRoles = {"org_owner", "org_admin", "manager", "capitaine"};

// Comes on top of the route's permission: holding voyage_event:create is not enough without one of
// the managing roles.
void RequireManager(Context& ctx) {
  if (!kManagingRoles.count(ctx.user().role))
    throw ApiError::Forbidden("CREW_ROLE_REQUIRED",
                              "Seuls le propriétaire, les administrateurs, les gestionnaires et les capitaines gèrent "
                              "les journées d'équipage.");
}

// The boat of the path, for a write: the caller's, and the caller a manager.
std::string ManagedBoat(Request& req, Context& ctx) {
  // The boat is checked before the role, so a boat that RequireBoat refuses gets that refusal
  // whatever the caller's role.
  std::string boat = req.Param("boatId");
  RequireBoat(ctx, boat);
  RequireManager(ctx);
  return boat;
}

// For reads: the boat must pass the same check, but no managing role is needed.
std::string ReadBoat(Request& req, Context& ctx) {
  std::string boat = req.Param("boatId");
  RequireBoat(ctx, boat);
  return boat;
}

// A member named by id; `kind` is the kind of record the route table says it names.
Field Member(const char* name, bool required = false, const char* kind = "members") {
  // The 64-character limit is the one ChosenMembers applies to the ids inside member_user_ids,
  // which this field type doesn't cover.
  return {.name = name, .type = FieldType::kText, .required = required, .max_length = 64, .references = kind};
}
Field Place(const char* name) { return {.name = name, .type = FieldType::kText, .max_length = 200}; }
Field Coordinate(const char* name, double limit) {
  // The range is symmetric: 90 allows -90 to 90 for a latitude, 180 allows -180 to 180 for a
  // longitude.
  return {.name = name, .type = FieldType::kNumber, .min = -limit, .max = limit};
}
Field Instant(const char* name, bool required = false) {
  return {.name = name, .type = FieldType::kTimestamp, .required = required};
}

// This list serves twice: Open validates the body with it and RegisterCrewHandlers declares it on
// the route, so a change here reaches both. The other field lists work the same way.
// member_user_ids is plain JSON at this level; ChosenMembers checks its content.
const std::vector<Field>& OpenFields() {
  static const std::vector<Field> kFields = {
      {.name = "member_user_ids", .type = FieldType::kJson},
      Member("captain_user_id", true),
      Place("start_location_name"),
      Coordinate("start_latitude", 90),
      Coordinate("start_longitude", 180),
      Instant("started_at"),
      {.name = "resume_mode", .type = FieldType::kEnum, .choices = {"ask", "resume", "new"}}};
  return kFields;
}
const std::vector<Field>& CloseFields() {
  static const std::vector<Field> kFields = {Place("end_location_name"), Coordinate("end_latitude", 90),
                                             Coordinate("end_longitude", 180), Instant("ended_at")};
  return kFields;
}
const std::vector<Field>& PauseFields() {
  static const std::vector<Field> kFields = {{.name = "reason", .type = FieldType::kText, .max_length = 200},
                                             Member("member_user_id")};
  return kFields;
}
const std::vector<Field>& ReplaceFields() {
  // The two ids name different kinds of record: the one leaving is looked up among "members", the
  // one arriving among "newcomers".
  static const std::vector<Field> kFields = {Member("from_user_id", true), Member("to_user_id", true, "newcomers")};
  return kFields;
}
const std::vector<Field>& TimesFields() {
  static const std::vector<Field> kFields = {Instant("started_at"), Instant("ended_at")};
  return kFields;
}
const std::vector<Field>& JoinedFields() {
  // joined_at is required, and MemberTimes relies on that when it unwraps the instant.
  static const std::vector<Field> kFields = {Instant("joined_at", true)};
  return kFields;
}

// Absent, null and blank text all give no value, so callers needn't tell them apart. Other text is
// trimmed: in "  Port  " the first kept index is 2 and the last 5, so 5 - 2 + 1 = 4 characters are
// taken.
std::optional<std::string> OptText(std::map<std::string, db::Value>& values, const std::string& name) {
  auto it = values.find(name);
  if (it == values.end() || it->second.IsNull()) return std::nullopt;
  std::string text = it->second.AsString();
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
// Zero is a value here, not an absence: a latitude of 0 is kept.
std::optional<double> OptNumber(std::map<std::string, db::Value>& values, const std::string& name) {
  auto it = values.find(name);
  if (it == values.end() || it->second.IsNull()) return std::nullopt;
  return it->second.AsDouble();
}

// The chosen crew: distinct active members of the organisation, the captain among them (alone
// when no list is given).
std::vector<std::string> ChosenMembers(Context& ctx, const json::object& body, const std::string& captain) {
  std::vector<std::string> out;
  const auto* list = body.if_contains("member_user_ids");
  if (list && !list->is_null()) {
    // The limit of 50 applies to the list as sent, before duplicates are removed.
    if (!list->is_array() || list->as_array().size() > 50) RefuseField("member_user_ids", "Liste de membres attendue.");
    for (const auto& v : list->as_array()) {
      if (!v.is_string() || v.as_string().size() > 64) RefuseField("member_user_ids", "Liste de membres attendue.");
      std::string id(v.as_string());
      // Duplicates are skipped and the order of first mention is kept. The linear search is cheap
      // on at most 50 ids.
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
  }
  // An empty list counts as no list, so the captain sails alone.
  if (out.empty()) out.push_back(captain);
  for (const auto& id : out) {
    auto m = org::FindMember(ctx.db(), ctx.OrgId(), id);
    // The error goes to the field the user must correct: captain_user_id when the unknown or
    // inactive member is the captain, the list otherwise.
    if (!m || !m->is_active) RefuseField(id == captain ? "captain_user_id" : "member_user_ids", "Membre inconnu de l'organisation.");
  }
  // A captain missing from a given list is refused, not added silently. This test can't fail when
  // the list was empty, since the captain was just put in.
  if (std::find(out.begin(), out.end(), captain) == out.end())
    RefuseField("captain_user_id", "Le capitaine fait partie de l'équipage choisi.");
  return out;
}

Response SessionAnswer(Context& ctx, const std::string& boat, const std::string& id, int status = 200) {
  // Reads the session again after a write, so the answer shows the stored state. The id must
  // belong to an existing session of this boat: value() throws otherwise.
  auto s = store::FindSession(ctx.db(), ctx.OrgId(), boat, id);
  return Response::Json(SessionJson(ctx.db(), ctx.OrgId(), s.value()), status);
}

Response OptionalSession(Context& ctx, const std::optional<db::Row>& s) {
  // Having no session is a normal answer, {"session": null}, and not a 404.
  return Response::Json(
      json::object{{"session", s ? json::value(SessionJson(ctx.db(), ctx.OrgId(), *s)) : json::value(nullptr)}});
}

Response Current(Request& req, Context& ctx) {
  auto boat = ReadBoat(req, ctx);
  return OptionalSession(ctx, store::OpenSession(ctx.db(), ctx.OrgId(), boat));
}

Response Last(Request& req, Context& ctx) {
  auto boat = ReadBoat(req, ctx);
  return OptionalSession(ctx, store::LastSession(ctx.db(), ctx.OrgId(), boat));
}

Response Pauses(Request& req, Context& ctx) {
  auto boat = ReadBoat(req, ctx);
  json::array data;
  // Pauses are listed for the open session alone; a boat without one gets an empty list.
  if (auto open = store::OpenSession(ctx.db(), ctx.OrgId(), boat))
    for (const auto& p : store::PausesOf(ctx.db(), {(*open)["id"].AsString()})) data.push_back(PauseJson(p));
  return Response::Json(json::object{{"data", std::move(data)}});
}

Response History(Request& req, Context& ctx) {
  auto boat = ReadBoat(req, ctx);
  int limit = 15;
  if (auto text = req.QueryParam("limit")) {
    try {
      // Numbers out of range are pulled in, not refused: 0 becomes 1 and 500 becomes 100. Text
      // that is no number, or one too large for an int, makes std::stoi throw and ends as a field
      // error.
      limit = std::clamp(std::stoi(*text), 1, 100);
    } catch (const std::exception&) {
      RefuseField("limit", "Nombre attendu.");
    }
  }
  json::array data;
  for (const auto& s : store::RecentSessions(ctx.db(), ctx.OrgId(), boat, limit))
    data.push_back(SessionJson(ctx.db(), ctx.OrgId(), s));
  return Response::Json(json::object{{"data", std::move(data)}});
}

Response Open(Request& req, Context& ctx) {
  auto boat = ManagedBoat(req, ctx);
  const auto& body = req.Json();
  auto values = ReadBody(body, OpenFields());
  // The captain can be read directly because OpenFields makes that field required.
  Opening o{.boat_id = boat, .created_by = ctx.user().user_id, .captain = values["captain_user_id"].AsString()};
  o.members = ChosenMembers(ctx, body, o.captain);
  o.location = OptText(values, "start_location_name");
  o.latitude = OptNumber(values, "start_latitude");
  o.longitude = OptNumber(values, "start_longitude");
  // Instants are read from the raw body by BodyInstant, while the other fields come from the
  // values ReadBody returned.
  o.started_at = BodyInstant(body, "started_at");
  // When the field is absent, the default set in Opening stands.
  if (auto mode = OptText(values, "resume_mode")) o.resume_mode = *mode;
  auto opened = OpenSessionFor(ctx.db(), ctx.OrgId(), o);
  // 201 tells the client that a session was created, 200 that the opening led to one that already
  // existed.
  return SessionAnswer(ctx, boat, opened.session_id, opened.created ? 201 : 200);
}

Response Close(Request& req, Context& ctx) {
  auto boat = ManagedBoat(req, ctx);
  const auto& body = req.Json();
  auto values = ReadBody(body, CloseFields());
  Closing c{.location = OptText(values, "end_location_name"),
            .latitude = OptNumber(values, "end_latitude"),
            .longitude = OptNumber(values, "end_longitude"),
            .ended_at = BodyInstant(body, "ended_at")};
  // The path names no session: CloseSessionOf works from the boat and returns the id of the
  // session it closed, which is then read back for the answer.
  return SessionAnswer(ctx, boat, CloseSessionOf(ctx.db(), ctx.OrgId(), boat, c));
}

Response StartPauseRoute(Request& req, Context& ctx) {
  auto boat = ManagedBoat(req, ctx);
  auto values = ReadBody(req.Json(), PauseFields());
  // Both fields are optional, and a blank member id is passed on as no member.
  auto id = StartPause(ctx.db(), ctx.OrgId(), boat, OptText(values, "member_user_id"), OptText(values, "reason"));
  return Response::Json(PauseJson(store::FindPause(ctx.db(), ctx.OrgId(), boat, id).value()), 201);
}

db::Row BoatsPause(Context& ctx, const std::string& boat, const std::string& id) {
  // The lookup includes the organisation and the boat, so a pause id belonging to another boat
  // gives 404 just like an unknown one.
  auto p = store::FindPause(ctx.db(), ctx.OrgId(), boat, id);
  if (!p) throw ApiError::NotFound();
  return *p;
}

Response EndPauseRoute(Request& req, Context& ctx) {
  auto boat = ManagedBoat(req, ctx);
  auto pause = BoatsPause(ctx, boat, req.Param("pauseId"));
  EndPauseNow(ctx.db(), ctx.OrgId(), boat, pause);
  // The row fetched above predates the write, so the pause is read again for the answer to carry
  // its end.
  return Response::Json(PauseJson(BoatsPause(ctx, boat, req.Param("pauseId"))));
}

Response Replace(Request& req, Context& ctx) {
  auto boat = ManagedBoat(req, ctx);
  auto values = ReadBody(req.Json(), ReplaceFields());
  // Both ids are required by ReplaceFields, so ReadBody has already refused a body lacking either.
  auto id = ReplaceMember(ctx.db(), ctx.OrgId(), boat, values["from_user_id"].AsString(), values["to_user_id"].AsString());
  return SessionAnswer(ctx, boat, id);
}

// Like BoatsPause, scopes the id to the organisation and boat. Handlers taking a session id from
// the path go through here, because SessionAnswer would throw on an unknown id instead of
// answering 404.
db::Row BoatsSession(Context& ctx, const std::string& boat, const std::string& id) {
  auto s = store::FindSession(ctx.db(), ctx.OrgId(), boat, id);
  if (!s) throw ApiError::NotFound();
  return *s;
}

Response SessionTimes(Request& req, Context& ctx) {
  auto boat = ManagedBoat(req, ctx);
  const auto& body = req.Json();
  // Called for its checks only: the result is dropped and the instants are read from the body
  // below.
  ReadBody(body, TimesFields());
  auto session = BoatsSession(ctx, boat, req.Param("sessionId"));
  CorrectSessionTimes(ctx.db(), ctx.OrgId(), session, BodyInstant(body, "started_at"), BodyInstant(body, "ended_at"));
  return SessionAnswer(ctx, boat, session["id"].AsString());
}

Response MemberTimes(Request& req, Context& ctx) {
  auto boat = ManagedBoat(req, ctx);
  const auto& body = req.Json();
  ReadBody(body, JoinedFields());
  auto session = BoatsSession(ctx, boat, req.Param("sessionId"));
  // value() holds because ReadBody has just enforced the required joined_at; making that field
  // optional would let this throw.
  CorrectMemberJoined(ctx.db(), ctx.OrgId(), session, req.Param("userId"), BodyInstant(body, "joined_at").value());
  return SessionAnswer(ctx, boat, session["id"].AsString());
}

Response PauseTimes(Request& req, Context& ctx) {
  auto boat = ManagedBoat(req, ctx);
  const auto& body = req.Json();
  ReadBody(body, TimesFields());
  auto pause = BoatsPause(ctx, boat, req.Param("pauseId"));
  CorrectPauseTimes(ctx.db(), ctx.OrgId(), boat, pause, BodyInstant(body, "started_at"), BodyInstant(body, "ended_at"));
  // Reads the pause back, so that the answer has the corrected times and not those of the row
  // fetched before.
  return Response::Json(PauseJson(BoatsPause(ctx, boat, pause["id"].AsString())));
}

// The place the boat was last known at: the latest place its journal names (mooring, berth,
// lock), else its running voyage's departure or its last voyage's arrival.
Response LastKnownLocation(Request& req, Context& ctx) {
  auto boat = ReadBoat(req, ctx);
  json::value name = nullptr;
  auto running = voyages::LatestVoyageId(ctx.db(), ctx.OrgId(), boat, "in_progress");
  // A running voyage wins over a completed one. With neither, the loop and the fallback are
  // skipped and the answer is null.
  auto voyage = running ? running : voyages::LatestVoyageId(ctx.db(), ctx.OrgId(), boat, "completed");
  if (voyage) {
    auto events = journal::OrderedEvents(ctx.db(), ctx.OrgId(), *voyage);
    // Walks from the newest event back and stops at the first that names a place. Within one event
    // the berth comes before the mooring place, and that before the lock: an event with both a
    // berth and a lock gives the berth.
    for (auto it = events.rbegin(); it != events.rend() && name.is_null(); ++it)
      for (const char* c : {"berth_name", "mooring_location", "lock_name"})
        if (name.is_null() && !(*it)[c].AsString().empty()) name = json::string((*it)[c].AsString());
    if (name.is_null()) {
      auto v = voyages::VoyageAnswer(ctx.db(), ctx.OrgId(), *voyage);
      // A boat under way with no place logged is still best placed at its departure; after a
      // completed voyage it is at the arrival.
      const char* port = running ? "departure_port" : "arrival_port";
      if (const auto* p = v.if_contains(port); p && p->is_string() && !p->as_string().empty()) name = *p;
    }
  }
  return Response::Json(json::object{{"location_name", name}});
}

Response EligibleMembers(Request&, Context& ctx) {
  json::array data;
  for (const auto& m : org::OrganizationMembers(ctx.db(), ctx.OrgId())) {
    // Inactive members are left out because ChosenMembers would refuse them when the session is
    // opened.
    if (!m.is_active) continue;
    json::array roles;
    for (const auto& r : m.roles) roles.push_back(json::object{{"name", r.name}});
    data.push_back({{"id", m.id},
                    {"first_name", m.first_name},
                    {"last_name", m.last_name},
                    {"email", m.email.empty() ? json::value(nullptr) : json::value(m.email)},
                    {"roles", std::move(roles)}});
  }
  return Response::Json(json::object{{"data", std::move(data)}});
}

}  // namespace

// Reads accept either of two permissions, while writes need voyage_event:create and then, inside
// the handler, a managing role through ManagedBoat. A new write route must call ManagedBoat
// itself, since nothing registered here enforces the role.
void RegisterCrewHandlers(http::Router& router) {
  using http::Auth;
  const auto read = http::Permission::AnyOf({"voyage:view", "voyage_event:create"});
  const char* write = "voyage_event:create";
  const std::string base = "/api/boats/{boatId}/crew-session";
  router.Add({"GET", base, Auth::kMember, read, Current});
  router.Add({"GET", base + "/last", Auth::kMember, read, Last});
  router.Add({"GET", base + "/pauses", Auth::kMember, read, Pauses});
  router.Add({"GET", base + "/history", Auth::kMember, read, History});
  router.Add({"GET", "/api/boats/{boatId}/last-known-location", Auth::kMember, read, LastKnownLocation});
  // Not tied to a boat, and open to wider permissions than the session reads, so the handler makes
  // no boat check.
  router.Add({"GET", "/api/crew-eligible-members", Auth::kMember,
              http::Permission::AnyOf({"voyage_event:create", "user:view", "logbook_regulatory:view"}), EligibleMembers});
  router.Add({"POST", base, Auth::kMember, write, Open, true, Declare(OpenFields())});
  router.Add({"POST", base + "/close", Auth::kMember, write, Close, true, Declare(CloseFields())});
  router.Add({"POST", base + "/pauses", Auth::kMember, write, StartPauseRoute, true, Declare(PauseFields())});
  // This path ends a pause at once and declares no body fields; correcting a pause's times is the
  // separate route ending in /times.
  router.Add({"PATCH", base + "/pauses/{pauseId}", Auth::kMember, write, EndPauseRoute});
  router.Add({"POST", base + "/members/replace", Auth::kMember, write, Replace, true, Declare(ReplaceFields())});
  router.Add({"PATCH", base + "/{sessionId}/times", Auth::kMember, write, SessionTimes, true, Declare(TimesFields())});
  router.Add({"PATCH", base + "/{sessionId}/members/{userId}/times", Auth::kMember, write, MemberTimes, true,
              Declare(JoinedFields())});
  router.Add({"PATCH", base + "/pauses/{pauseId}/times", Auth::kMember, write, PauseTimes, true, Declare(TimesFields())});
}

}  // namespace halovarde::logbook
