// The logbook's days: listing, recording, recomputing, the crew of a day, signing and the extract.
#include <boost/json.hpp>

#include "core/documents/document.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "core/storage/file_store.h"
#include "logbook/crew_sync.h"
#include "logbook/days.h"
#include "logbook/extract.h"
#include "logbook/handler_support.h"
#include "logbook/routes.h"
#include "logbook/store.h"
#include "org/users.h"

namespace halovarde::logbook {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;
using resource::Field;
using resource::FieldType;

namespace {

const std::vector<std::string> kFunctions = {"conducteur", "timonier",      "maitre_matelot", "matelot",
                                             "matelot_leger", "homme_de_pont", "mecanicien",   "apprenti", "autre"};

std::vector<std::string> ModeCodes() {
  std::vector<std::string> out;
  for (const auto& m : OperatingModes()) out.push_back(m.code);
  return out;
}

const std::vector<Field>& ModeFields() {
  // Built on the first call, then kept. RecordDay reads the body with this list and its route
  // declares the same one, so the two cannot drift apart.
  static const std::vector<Field> kFields = {
      {.name = "operating_mode", .type = FieldType::kEnum, .required = true, .choices = ModeCodes()}};
  return kFields;
}

const std::vector<Field>& AddFields() {
  // work_periods is listed so that ReadBody knows the name: its content is checked by WorkPeriods
  // from the raw body, and its entry in the converted map is not used.
  static const std::vector<Field> kFields = {
      {.name = "user_id", .type = FieldType::kText, .required = true, .max_length = 64, .references = "members"},
      {.name = "crew_function", .type = FieldType::kEnum, .required = true, .choices = kFunctions},
      {.name = "work_periods", .type = FieldType::kJson}};
  return kFields;
}

const std::vector<Field>& CorrectFields() {
  static const std::vector<Field> kFields = {{.name = "crew_function", .type = FieldType::kEnum, .choices = kFunctions},
                                             {.name = "work_periods", .type = FieldType::kJson}};
  return kFields;
}

// The written work periods, checked; nothing when the body has none.
std::optional<std::vector<Range>> WorkPeriods(const json::object& body) {
  // An absent or null list differs from an empty one: the first gives nullopt, the second an empty
  // vector. CorrectMember passes that difference on, while AddMember treats both as no periods.
  const auto* v = body.if_contains("work_periods");
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_array()) RefuseField("work_periods", "Liste de plages attendue.");
  std::vector<Range> out;
  for (const auto& item : v->as_array()) {
    // if_object gives null for an item that is not an object, which leaves both pointers null, so
    // the single test below also refuses numbers, strings and nested lists.
    const auto* o = item.if_object();
    const json::value* from = o ? o->if_contains("from_min") : nullptr;
    const json::value* to = o ? o->if_contains("to_min") : nullptr;
    // Exactly two members, both integers: 420 is accepted, while 420.0 or an extra key is refused.
    // RefuseField does not return, which lets the next lines dereference the pointers.
    if (!from || !to || !from->is_int64() || !to->is_int64() || o->size() != 2)
      RefuseField("work_periods", "Chaque plage a des minutes entières from_min et to_min.");
    // Checked while still 64-bit, before the casts to int below could cut a huge number down to
    // one that looks valid.
    if (from->as_int64() < 0 || from->as_int64() > 1440 || to->as_int64() < 0 || to->as_int64() > 1440)
      RefuseField("work_periods", "Les heures vont de 0 à 1440 minutes.");
    out.push_back({static_cast<int>(from->as_int64()), static_cast<int>(to->as_int64())});
  }
  // The loop looks at each period alone and does not compare its two ends; the whole list goes to
  // WorkPeriodsRefusal, whose empty answer means accepted.
  if (auto refusal = WorkPeriodsRefusal(out); !refusal.empty()) RefuseField("work_periods", refusal);
  return out;
}

std::string DateParam(const Request& req) {
  auto date = ReadDate(req.Param("date"));
  // The date is part of the path, so an unreadable one answers as not found and not as a field
  // error; "2026-02-30" ends here too.
  if (!date) throw ApiError::NotFound();
  return *date;
}

db::Row CallersDay(Context& ctx, const std::string& id) {
  auto day = store::FindDayById(ctx.db(), ctx.OrgId(), id);
  if (!day) throw ApiError::NotFound();
  return *day;
}

Response DayResponse(Context& ctx, const std::string& day_id, int status = 200) {
  // Reads the day again by its id, so the answer shows what the handler has just written and not
  // the row it loaded before the change.
  return Response::Json(DayAnswer(ctx.db(), ctx.OrgId(), CallersDay(ctx, day_id)), status);
}

Response Modes(Request&, Context&) {
  json::array data;
  for (const auto& m : OperatingModes())
    data.push_back({{"code", m.code}, {"label", m.label}, {"description", m.description}});
  return Response::Json(json::object{{"data", std::move(data)}});
}

Response CrewMembers(Request&, Context& ctx) {
  json::array data;
  for (const auto& m : org::OrganizationMembers(ctx.db(), ctx.OrgId()))
    if (m.is_active) data.push_back({{"id", m.id}, {"first_name", m.first_name}, {"last_name", m.last_name}});
  return Response::Json(json::object{{"data", std::move(data)}});
}

Response ListDays(Request& req, Context& ctx) {
  const std::string boat = req.Param("boatId");
  RequireBoat(ctx, boat);
  auto [from, to] = QueryPeriod(req, 62);
  return Response::Json(json::object{{"data", DaysAnswer(ctx.db(), ctx.OrgId(), boat, from, to)}});
}

Response RecordDay(Request& req, Context& ctx) {
  const std::string boat = req.Param("boatId");
  RequireBoat(ctx, boat);
  const std::string date = DateParam(req);
  auto values = ReadBody(req.Json(), ModeFields());
  auto existing = store::FindDay(ctx.db(), ctx.OrgId(), boat, date);
  // The route lets in callers holding either permission; which one counts depends on whether the
  // day exists. A caller with only the update right gets FORBIDDEN for a date not yet recorded,
  // and one with only the create right for a date that is.
  if (existing) {
    if (!ctx.Can("logbook_regulatory:update")) throw ApiError::Forbidden();
    RefuseIfSigned(*existing);
    // An existing day only has its mode changed and answers 200; the rebuild below belongs to a
    // new day, answered with 201.
    store::SetMode(ctx.db(), (*existing)["id"].AsString(), values["operating_mode"].AsString());
    return DayResponse(ctx, (*existing)["id"].AsString());
  }
  if (!ctx.Can("logbook_regulatory:create")) throw ApiError::Forbidden();
  std::string id = store::EnsureDay(ctx.db(), ctx.OrgId(), boat, date);
  store::SetMode(ctx.db(), id, values["operating_mode"].AsString());
  RebuildDay(ctx.db(), ctx.OrgId(), boat, date, true);
  return DayResponse(ctx, id, 201);
}

Response Regenerate(Request& req, Context& ctx) {
  const std::string boat = req.Param("boatId");
  RequireBoat(ctx, boat);
  const std::string date = DateParam(req);
  // Must come before the rebuild, which could otherwise change a day whose content was signed. A
  // date with no day yet goes straight on.
  if (auto day = store::FindDay(ctx.db(), ctx.OrgId(), boat, date)) RefuseIfSigned(*day);
  auto rebuilt = RebuildDay(ctx.db(), ctx.OrgId(), boat, date, false);
  json::object out{{"voyages", rebuilt.voyages}, {"navigation_minutes", rebuilt.navigation_minutes}};
  // Read again, since the row tested above predates the rebuild; "day" is null in the answer when
  // the boat has none for this date.
  auto day = store::FindDay(ctx.db(), ctx.OrgId(), boat, date);
  out["day"] = day ? json::value(DayAnswer(ctx.db(), ctx.OrgId(), *day)) : json::value(nullptr);
  return Response::Json(out);
}

Response Extract(Request& req, Context& ctx) {
  const std::string boat = req.Param("boatId");
  RequireBoat(ctx, boat);
  auto [from, to] = QueryPeriod(req, 62);
  Response r;
  r.content_type = "application/pdf";
  r.body = documents::RenderPdf(LogbookExtract(ctx.db(), ctx.OrgId(), boat, from, to));
  // `from` has been through QueryPeriod, so the name holds a plain date, as in
  // "livre-de-bord-2026-03-01.pdf", even if the query gave an instant.
  r.SetHeader("Content-Disposition", storage::ContentDisposition("inline", "livre-de-bord-" + from + ".pdf"));
  // Keeps crew names and hours out of browser and shared caches.
  r.SetHeader("Cache-Control", "private, no-store");
  return r;
}

Response AddMember(Request& req, Context& ctx) {
  auto day = CallersDay(ctx, req.Param("entryId"));
  const auto& body = req.Json();
  auto values = ReadBody(body, AddFields());
  auto periods = WorkPeriods(body).value_or(std::vector<Range>{});
  RefuseIfSigned(day);
  const std::string user_id = values["user_id"].AsString();
  auto member = org::FindMember(ctx.db(), ctx.OrgId(), user_id);
  // RefuseField throws, so `member` can be dereferenced below. An inactive member gets the same
  // message as an unknown one.
  if (!member || !member->is_active) RefuseField("user_id", "Membre inconnu de l'organisation.");
  for (const auto& line : store::CrewOfDays(ctx.db(), {day["id"].AsString()}))
    if (line["user_id"].AsString() == user_id)
      throw ApiError::Conflict("CREW_MEMBER_ALREADY_LISTED", "Ce membre est déjà déclaré sur cette journée.");
  AddMemberToDay(ctx.db(), ctx.OrgId(), day, *member, values["crew_function"].AsString(), Merge(periods));
  return DayResponse(ctx, day["id"].AsString(), 201);
}

// The line and its day, refused when the day is signed or the member's session still runs.
std::pair<db::Row, db::Row> EditableLine(Context& ctx, const std::string& crew_id) {
  auto line = store::FindCrewLine(ctx.db(), ctx.OrgId(), crew_id);
  if (!line) throw ApiError::NotFound();
  auto day = CallersDay(ctx, (*line)["day_id"].AsString());
  RefuseIfSigned(day);
  for (const auto& l : store::CrewOfDays(ctx.db(), {day["id"].AsString()}))
    if (l["id"].AsString() == crew_id && l["is_live"].AsBool())
      throw ApiError::Conflict("CREW_MEMBER_LIVE",
                               "La session de ce membre est en cours : ses heures se corrigent une fois la journée "
                               "clôturée.");
  return {*line, day};
}

Response CorrectMember(Request& req, Context& ctx) {
  const auto& body = req.Json();
  auto values = ReadBody(body, CorrectFields());
  auto periods = WorkPeriods(body);
  auto [line, day] = EditableLine(ctx, req.Param("crewId"));
  // An omitted or null function falls back to the line's own: a body with only {"from_min": 420,
  // "to_min": 720} in work_periods sends 07:00–12:00 as the hours and leaves the function as it
  // was.
  std::string function = values.count("crew_function") && !values["crew_function"].IsNull()
                             ? values["crew_function"].AsString()
                             : line["crew_function"].AsString();
  CorrectMemberHours(ctx.db(), ctx.OrgId(), day, line["id"].AsString(), function, periods);
  return DayResponse(ctx, day["id"].AsString());
}

Response RemoveMember(Request& req, Context& ctx) {
  auto [line, day] = EditableLine(ctx, req.Param("crewId"));
  RemoveMemberFromDay(ctx.db(), ctx.OrgId(), day, line);
  return DayResponse(ctx, day["id"].AsString());
}

// Manages its own transactions: the attempt is counted and committed before the password is
// checked (a refusal must still count), and the slow check holds no write lock.
Response Sign(Request& req, Context& ctx, const LogbookDeps& deps) {
  const std::string id = req.Param("entryId");
  const auto* password = req.Json().if_contains("password");
  // Used twice: before the password check and again inside the transaction. It loads the day
  // afresh at each call, since a row kept from the first would not show a change made meanwhile.
  auto check_state = [&] {
    auto day = CallersDay(ctx, id);
    RefuseIfSigned(day);
    if (DayAnswer(ctx.db(), ctx.OrgId(), day).at("is_in_progress").as_bool())
      throw ApiError::Conflict("LOGBOOK_DAY_IN_PROGRESS", "Cette journée n'est pas terminée : elle ne peut pas encore être signée.");
    return day;
  };
  // A day already signed or still in progress is refused here, before an attempt is counted
  // against the caller.
  check_state();
  if (!password || !password->is_string() || password->as_string().empty() || password->as_string().size() > 1024)
    RefuseField("password", "Saisissez votre mot de passe.");
  auto outcome = deps.confirmation->Confirm(ctx.db(), ctx.user().user_id, password->as_string());
  // Tested before `confirmed`, so that a caller who must wait gets 429 with the delay and not the
  // wrong-password answer.
  if (outcome.retry_after_seconds > 0)
    throw ApiError(429, "TOO_MANY_ATTEMPTS", "Trop de tentatives. Réessayez dans quelques minutes.",
                   json::object{{"retry_after_seconds", outcome.retry_after_seconds}});
  if (!outcome.confirmed) throw ApiError::Unprocessable("INVALID_PASSWORD", "Mot de passe incorrect.");
  db::Transaction tx(ctx.db(), true);
  // Another request may have signed or changed the day while the password was being checked. The
  // fingerprint below is computed from this second reading.
  auto day = check_state();
  auto signer = org::FindMember(ctx.db(), ctx.OrgId(), ctx.user().user_id);
  // The account's email stands in for the name when no member record is found for the signer.
  store::MarkSigned(ctx.db(), id, ctx.user().user_id, signer ? signer->DisplayName() : ctx.user().email,
                    ContentFingerprint(CanonicalContent(ctx.db(), day)));
  // Built before Commit, so an answer that fails to build leaves the signature uncommitted.
  auto answer = DayAnswer(ctx.db(), ctx.OrgId(), CallersDay(ctx, id));
  tx.Commit();
  return Response::Json(answer);
}

}  // namespace

void RegisterLogbookHandlers(http::Router& router, const LogbookDeps& deps) {
  using http::Auth;
  const char* view = "logbook_regulatory:view";
  router.Add({"GET", "/api/logbook/operating-modes", Auth::kMember, view, Modes});
  router.Add({"GET", "/api/logbook/crew-members", Auth::kMember, view, CrewMembers});
  router.Add({"GET", "/api/boats/{boatId}/logbook-regulatory", Auth::kMember, view, ListDays});
  router.Add({"GET", "/api/boats/{boatId}/logbook-regulatory/pdf", Auth::kMember, view, Extract});
  router.Add({"POST", "/api/boats/{boatId}/logbook-regulatory/{date}", Auth::kMember,
              http::Permission::AnyOf({"logbook_regulatory:create", "logbook_regulatory:update"}), RecordDay, true,
              Declare(ModeFields())});
  router.Add({"POST", "/api/boats/{boatId}/logbook-regulatory/{date}/regenerate", Auth::kMember,
              "logbook_regulatory:update", Regenerate});
  router.Add({"POST", "/api/logbook-entries/{entryId}/crew", Auth::kMember, "logbook_regulatory:create", AddMember,
              true, Declare(AddFields())});
  router.Add({"PATCH", "/api/logbook-crew/{crewId}", Auth::kMember, "logbook_regulatory:update", CorrectMember, true,
              Declare(CorrectFields())});
  router.Add({"DELETE", "/api/logbook-crew/{crewId}", Auth::kMember, "logbook_regulatory:delete", RemoveMember});
  // The password is read by the handler alone: no declared body, so nothing builds or mutates it.
  router.Add({"POST", "/api/logbook-entries/{entryId}/sign", Auth::kMember, "logbook_regulatory:sign",
              [deps](Request& req, Context& ctx) { return Sign(req, ctx, deps); }, false});
}

}  // namespace halovarde::logbook
