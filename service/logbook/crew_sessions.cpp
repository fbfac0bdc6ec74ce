/*
 * Decides what an opening request means for a boat and writes the sessions, members and pauses
 * that follow; closings, replacements and time corrections work on the same rows. Refusals come
 * before the writes, and the logbook rebuild comes last, over the old times as well as the new
 * ones, since a day that lost hours is as stale as one that gained some. The rows carry two
 * conventions the functions depend on: a null left_at or ended_at means still aboard or still
 * running, and a member's timestamp equal to the session's start or end ties that member to it.
 */
#include "logbook/crew_sessions.h"

#include <boost/json.hpp>

#include <algorithm>
#include <map>

#include "core/http/api_error.h"
#include "core/ids.h"
#include "fleet/fleet.h"
#include "logbook/days.h"
#include "logbook/handler_support.h"
#include "logbook/paris_time.h"
#include "logbook/store.h"
#include "org/users.h"

namespace halovarde::logbook {
namespace json = boost::json;
using http::ApiError;

namespace {

// Stored as the end reason of a relayed session. OpenSessionFor tests for it, so a session ended
// by a relay does not raise the resume question.
constexpr const char* kRelay = "crew_relay";

// Text that does not parse becomes the current time instead of an error, so a malformed timestamp
// shows up as "now" in the comparisons below.
SystemTime At(const db::Value& v) { return ParseIso(v.AsString()).value_or(Now()); }
json::value OrNull(const db::Value& v) { return v.IsNull() ? json::value(nullptr) : v.ToJson(); }

ApiError NotOpen() {
  return ApiError::Conflict("CREW_SESSION_NOT_OPEN", "Aucune journée d'équipage n'est ouverte sur ce bateau.");
}

// A person who left and came back has several rows in a session; only the row with a null left_at
// counts here.
std::vector<db::Row> PresentMembers(db::Connection& conn, const std::string& session_id) {
  std::vector<db::Row> out;
  for (auto& m : store::MembersOf(conn, {session_id}))
    if (m["left_at"].IsNull()) out.push_back(std::move(m));
  return out;
}

// The end of a session for the checks: its end, or now while open.
SystemTime EndOf(const db::Row& s) { return s["ended_at"].IsNull() ? Now() : At(s["ended_at"]); }

// Refuses a session span that would overlap another session of the boat.
void RefuseOverlap(db::Connection& conn, const std::string& org, const std::string& boat, const std::string& except,
                   const Span& span, const std::string& field) {
  // The session being corrected is passed as `except`, otherwise it would collide with its own
  // stored times.
  for (const auto& s : store::SessionsOverlapping(conn, org, boat, FormatIso(span.from), FormatIso(span.to)))
    if (s["id"].AsString() != except)
      RefuseField(field, "Ces horaires chevauchent une autre journée d'équipage de ce bateau.");
}

// Orders the bounds itself, so a start lying after the end still gives a valid span.
void Rebuild(db::Connection& conn, const std::string& org, const std::string& boat, SystemTime from, SystemTime to) {
  RebuildSpan(conn, org, boat, {std::min(from, to), std::max(from, to)});
}

// NewSessionWith passes the instant it also writes as the session's start. The two texts are then
// equal, which is how CorrectInPlace and CorrectSessionTimes recognise the members who were there
// from the start.
void Join(db::Connection& conn, const std::string& org, const std::string& session, const std::vector<std::string>& users,
          SystemTime at) {
  for (const auto& u : users) store::InsertMember(conn, org, session, u, FormatIso(at), std::nullopt);
}

std::string NewSessionWith(db::Connection& conn, const std::string& org, const Opening& o, SystemTime at) {
  std::string id = NewUuid();
  store::InsertSession(conn, {.id = id,
                              .org = org,
                              .boat_id = o.boat_id,
                              .started_at = FormatIso(at),
                              .captain_user_id = o.captain,
                              .start_location_name = o.location,
                              .start_latitude = o.latitude,
                              .start_longitude = o.longitude,
                              .created_by = o.created_by});
  Join(conn, org, id, o.members, at);
  return id;
}

// One formatted instant ends the running pauses, the members and the session. Resume depends on
// that equality: it looks up the members whose left_at is the session's end. `where` only brings
// the place, its time and reason being overwritten here.
void EndSessionAt(db::Connection& conn, const std::string& id, SystemTime at, const std::string& reason,
                  const store::SessionEnd& where) {
  store::SessionEnd end = where;
  end.ended_at = FormatIso(at);
  end.reason = reason;
  store::EndRunningPauses(conn, id, end.ended_at);
  store::CloseMembers(conn, id, end.ended_at);
  store::CloseSession(conn, id, end);
}

// The open session, its crew unchanged: the start, captain and place corrected.
Opened CorrectInPlace(db::Connection& conn, const std::string& org, const Opening& o, const db::Row& open) {
  const std::string id = open["id"].AsString();
  const SystemTime old_start = At(open["started_at"]);
  const SystemTime start = o.started_at.value_or(old_start);
  // With the same start the checks and the member rows are skipped, but the update and rebuild
  // below still run because the captain or place may differ.
  if (start != old_start) {
    RefuseSignedDays(conn, org, o.boat_id, {std::min(start, old_start), Now()});
    // Only the strip between the two starts is compared, the rest being this session's own time
    // already. Moving 08:00 to 06:00 checks 06:00 to 08:00.
    RefuseOverlap(conn, org, o.boat_id, id, {std::min(start, old_start), std::max(start, old_start)}, "started_at");
    // Members who came at the old start follow it, and nobody may join before the new one. From
    // 08:00 to 09:00, joins at 08:00 and 08:30 both become 09:00 while one at 10:00 stays; from
    // 08:00 to 07:00, only the 08:00 join moves.
    for (const auto& m : store::MembersOf(conn, {id}))
      if (m["joined_at"].AsString() == open["started_at"].AsString() || At(m["joined_at"]) < start)
        store::SetMemberTimes(conn, m["id"].AsString(), FormatIso(start), m["left_at"].AsOptString());
  }
  store::UpdateSessionStart(conn, id, FormatIso(start), o.captain,
                            o.location ? o.location : open["start_location_name"].AsOptString());
  // Starts at the earlier of the two starts, so hours dropped by a later start are taken out of
  // the logbook too.
  Rebuild(conn, org, o.boat_id, std::min(start, old_start), Now());
  return {id, false};
}

// A relay: the open session closes at `at` and another opens with the chosen crew.
Opened Relay(db::Connection& conn, const std::string& org, const Opening& o, const db::Row& open) {
  const SystemTime open_start = At(open["started_at"]);
  SystemTime at = o.started_at.value_or(Now());
  // Equality is refused as well, since it would leave the closed session with no duration.
  if (at <= open_start) RefuseField("started_at", "Le relais ne peut précéder le début de la journée en cours.");
  RefuseSignedDays(conn, org, o.boat_id, {at, Now()});
  // The old session must end before the new one is inserted, to keep one open session per boat.
  // Both use `at`, so a relay at 14:00 gives one session ending at 14:00 and one starting at
  // 14:00; someone in both crews gets a row in each.
  EndSessionAt(conn, open["id"].AsString(), at, kRelay, {});
  std::string id = NewSessionWith(conn, org, o, at);
  Rebuild(conn, org, o.boat_id, open_start, Now());
  return {id, true};
}

// The day closed earlier reopened: the stop becomes a crew pause, the crew follows the choice.
Opened Resume(db::Connection& conn, const std::string& org, const Opening& o, const db::Row& last, SystemTime at) {
  // The old end is kept as text because it serves twice after the reopening: as the start of the
  // pause and as the key to find who left with the closing. Closed at 12:00 and resumed at 14:00,
  // the session gets a pause from 12:00 to 14:00.
  const std::string id = last["id"].AsString(), ended = last["ended_at"].AsString();
  if (at < At(last["ended_at"])) RefuseField("started_at", "La reprise ne peut précéder la fin de la journée.");
  RefuseSignedDays(conn, org, o.boat_id, {At(last["started_at"]), Now()});
  store::ReopenSession(conn, id);
  store::InsertPause(conn, NewUuid(), org, id, std::nullopt, ended, FormatIso(at), "Reprise de journée");
  // Has to run before PresentMembers below, which would otherwise miss the crew that the closing
  // sent ashore. Someone who had left at 10:00, before a 12:00 closing, is not matched.
  store::RejoinMembersLeftAt(conn, id, ended);
  std::set<std::string> chosen(o.members.begin(), o.members.end()), present;
  for (const auto& m : PresentMembers(conn, id)) {
    present.insert(m["user_id"].AsString());
    // Those not chosen leave at the resumption, not at the old closing, so their presence covers
    // the pause.
    if (!chosen.count(m["user_id"].AsString())) store::LeaveMember(conn, m["id"].AsString(), FormatIso(at), std::nullopt);
  }
  // Covers newcomers and also a chosen member who had left before the closing; the latter gets a
  // second row, the first keeping its earlier times.
  for (const auto& u : o.members)
    if (!present.count(u)) store::InsertMember(conn, org, id, u, FormatIso(at), std::nullopt);
  // Writes back the stored start and place, so the captain is the one value taken from the
  // request.
  store::UpdateSessionStart(conn, id, last["started_at"].AsString(), o.captain, last["start_location_name"].AsOptString());
  Rebuild(conn, org, o.boat_id, At(last["started_at"]), Now());
  return {id, true};
}

}  // namespace

// A null member_user_id marks a pause of the whole crew.
json::object PauseJson(const db::Row& p) {
  return {{"id", p["id"].AsString()},
          {"session_id", p["session_id"].AsString()},
          {"member_user_id", OrNull(p["member_user_id"])},
          {"started_at", p["started_at"].AsString()},
          {"ended_at", OrNull(p["ended_at"])},
          {"reason", OrNull(p["reason"])}};
}

json::object SessionJson(db::Connection& conn, const std::string& org, const db::Row& s) {
  const std::string id = s["id"].AsString();
  // Caches the lookups by user, as one person may have several rows in the session. A failed
  // lookup is cached too, and the member is then answered with empty names and a null email.
  std::map<std::string, std::optional<org::MemberView>> people;
  json::array members;
  for (const auto& m : store::MembersOf(conn, {id})) {
    const std::string user = m["user_id"].AsString();
    if (!people.count(user)) people[user] = org::FindMember(conn, org, user);
    const auto& person = people[user];
    members.push_back({{"user_id", user},
                       {"first_name", person ? person->first_name : ""},
                       {"last_name", person ? person->last_name : ""},
                       {"email", person && !person->email.empty() ? json::value(person->email) : json::value(nullptr)},
                       {"joined_at", m["joined_at"].AsString()},
                       {"left_at", OrNull(m["left_at"])},
                       {"replaced_by_user_id", OrNull(m["replaced_by_user_id"])}});
  }
  json::array pauses;
  for (const auto& p : store::PausesOf(conn, {id})) pauses.push_back(PauseJson(p));
  json::object out;
  // Unset columns are sent as null, so the keys are present whether the session is open or closed.
  for (const char* c : {"id", "boat_id", "started_at", "ended_at", "end_reason", "captain_user_id", "start_location_name",
                        "start_latitude", "start_longitude", "end_location_name", "end_latitude", "end_longitude"})
    out[c] = OrNull(s[c]);
  out["members"] = std::move(members);
  out["pauses"] = std::move(pauses);
  return out;
}

// Chooses between four outcomes. An open session is corrected or relayed; without one, a day
// closed earlier the same date is resumed or questioned, and otherwise a new session starts.
// `resume_mode` has no effect while a session is open.
Opened OpenSessionFor(db::Connection& conn, const std::string& org, const Opening& o) {
  // Taken before the open session is read, so that the choice below rests on a state read under
  // the lock.
  fleet::LockBoat(conn, o.boat_id);
  if (auto open = store::OpenSession(conn, org, o.boat_id)) {
    std::set<std::string> present, chosen(o.members.begin(), o.members.end());
    for (const auto& m : PresentMembers(conn, (*open)["id"].AsString())) present.insert(m["user_id"].AsString());
    // Sets make the order of the list irrelevant. With A and B aboard, choosing B, A corrects the
    // session, while choosing A, C relays it.
    return present == chosen ? CorrectInPlace(conn, org, o, *open) : Relay(conn, org, o, *open);
  }
  const SystemTime at = o.started_at.value_or(Now());
  auto last = store::LastSession(conn, org, o.boat_id);
  // The dates are compared in Paris time. In July, an end at 21:00 UTC is 23:00 in Paris and an
  // opening at 22:30 UTC is 00:30 the next day, so no question is raised although the UTC date is
  // the same.
  if (last && (*last)["end_reason"].AsString() != kRelay && ParisDate(At((*last)["ended_at"])) == ParisDate(at)) {
    if (o.resume_mode == "resume") return Resume(conn, org, o, *last, at);
    // Any mode other than the two known ones ends up here. The conflict carries the earlier end
    // time, and the caller can ask again with "resume" or "new".
    if (o.resume_mode != "new")
      throw ApiError::Conflict("CREW_DAY_CLOSED_TODAY",
                               "Une journée a déjà été terminée aujourd'hui sur ce bateau : reprenez-la ou commencez-en "
                               "une nouvelle.",
                               json::object{{"ended_at", (*last)["ended_at"].AsString()}});
  }
  RefuseSignedDays(conn, org, o.boat_id, {at, Now()});
  // There is no session to leave out yet, and the span runs to now because the new session will be
  // open.
  RefuseOverlap(conn, org, o.boat_id, "", {at, Now()}, "started_at");
  std::string id = NewSessionWith(conn, org, o, at);
  Rebuild(conn, org, o.boat_id, at, Now());
  return {id, true};
}

std::string CloseSessionOf(db::Connection& conn, const std::string& org, const std::string& boat, const Closing& c) {
  fleet::LockBoat(conn, boat);
  auto open = store::OpenSession(conn, org, boat);
  if (!open) throw NotOpen();
  const SystemTime start = At((*open)["started_at"]);
  const SystemTime at = c.ended_at.value_or(Now());
  // A session must have a duration, so an end equal to the start is refused.
  if (at <= start) RefuseField("ended_at", "La fin de journée doit suivre son début.");
  RefuseSignedDays(conn, org, boat, {start, Now()});
  // The reason differs from the relay's, which lets a later opening on the same day offer to
  // resume this session.
  EndSessionAt(conn, (*open)["id"].AsString(), at, "closed",
               {.location_name = c.location, .latitude = c.latitude, .longitude = c.longitude});
  // Runs to now, not to the given end: a session opened on Monday and closed on Wednesday with a
  // Monday end had counted as open on the days after, and these need recomputing.
  Rebuild(conn, org, boat, start, Now());
  return (*open)["id"].AsString();
}

// Needs an open session and, for one member, a presence that has not ended. The pause starts at
// the current time and has no end until EndPauseNow.
std::string StartPause(db::Connection& conn, const std::string& org, const std::string& boat,
                       const std::optional<std::string>& member, const std::optional<std::string>& reason) {
  auto open = store::OpenSession(conn, org, boat);
  if (!open) throw NotOpen();
  const std::string session = (*open)["id"].AsString();
  if (member) {
    bool present = false;
    for (const auto& m : PresentMembers(conn, session)) present = present || m["user_id"].AsString() == *member;
    if (!present) RefuseField("member_user_id", "Ce membre n'est pas à bord.");
  }
  // Two empty optionals compare equal, so a crew pause only conflicts with another crew pause and
  // a member's pause with one of the same member. A crew pause and a member's pause may run
  // together.
  for (const auto& p : store::PausesOf(conn, {session}))
    if (p["ended_at"].IsNull() && p["member_user_id"].AsOptString() == member)
      throw ApiError::Conflict("CREW_PAUSE_RUNNING", member ? "Ce membre est déjà en pause." : "L'équipage est déjà en pause.");
  RefuseSignedDays(conn, org, boat, {Now(), Now()});
  std::string id = NewUuid();
  store::InsertPause(conn, id, org, session, member, NowIso(), std::nullopt, reason);
  Rebuild(conn, org, boat, At((*open)["started_at"]), Now());
  return id;
}

void EndPauseNow(db::Connection& conn, const std::string& org, const std::string& boat, const db::Row& pause) {
  // Judged from the row passed in; an ended pause keeps its end and causes no rebuild.
  if (!pause["ended_at"].IsNull()) return;
  store::EndPause(conn, pause["id"].AsString(), NowIso());
  Rebuild(conn, org, boat, At(pause["started_at"]), Now());
}

std::string ReplaceMember(db::Connection& conn, const std::string& org, const std::string& boat, const std::string& from,
                          const std::string& to) {
  auto open = store::OpenSession(conn, org, boat);
  if (!open) throw NotOpen();
  const std::string session = (*open)["id"].AsString();
  // Replacing the captain would leave the session with a captain who is not aboard.
  if ((*open)["captain_user_id"].AsString() == from)
    RefuseField("from_user_id", "Le capitaine ne se remplace pas : désignez d'abord un autre capitaine.");
  std::optional<std::string> leaving;
  // One pass finds the row to end and refuses a newcomer already aboard. Giving the same person
  // twice is refused by this too.
  for (const auto& m : PresentMembers(conn, session)) {
    if (m["user_id"].AsString() == from) leaving = m["id"].AsString();
    if (m["user_id"].AsString() == to) RefuseField("to_user_id", "Ce membre est déjà à bord.");
  }
  if (!leaving) RefuseField("from_user_id", "Ce membre n'est pas à bord.");
  auto person = org::FindMember(conn, org, to);
  if (!person || !person->is_active) RefuseField("to_user_id", "Membre inconnu de l'organisation.");
  // Used for the departure and the arrival, so the handover has neither gap nor overlap.
  const std::string now = NowIso();
  store::LeaveMember(conn, *leaving, now, to);
  store::InsertMember(conn, org, session, to, now, std::nullopt);
  Rebuild(conn, org, boat, At((*open)["started_at"]), Now());
  return session;
}

// Moves the session and draws its members and pauses inside the new bounds. The comparisons use
// the old times held in `s`, and a bound not given keeps its old value.
void CorrectSessionTimes(db::Connection& conn, const std::string& org, const db::Row& s,
                         std::optional<SystemTime> started_at, std::optional<SystemTime> ended_at) {
  const std::string id = s["id"].AsString(), boat = s["boat_id"].AsString();
  if (ended_at && s["ended_at"].IsNull()) RefuseField("ended_at", "La journée est encore ouverte.");
  // An open session is checked as if it ended now; that end is not stored, see `new_end`.
  const SystemTime old_start = At(s["started_at"]), old_end = EndOf(s);
  const SystemTime start = started_at.value_or(old_start), end = ended_at.value_or(old_end);
  if (end <= start) RefuseField(ended_at ? "ended_at" : "started_at", "La fin doit suivre le début.");
  // Covers the old and new spans together, since shortening a session changes a day just as
  // lengthening does.
  RefuseSignedDays(conn, org, boat, {std::min(start, old_start), std::max(end, old_end)});
  RefuseOverlap(conn, org, boat, id, {start, end}, started_at ? "started_at" : "ended_at");
  // Stays null for an open session, so correcting its start does not close it.
  const std::optional<std::string> new_end = s["ended_at"].IsNull() ? std::nullopt : std::optional(FormatIso(end));
  // Members tied to an old bound follow it and others are only cut to fit. When 08:00–18:00
  // becomes 09:00–17:00, a presence over the full session becomes 09:00–17:00 and one of
  // 10:00–12:00 is untouched.
  for (const auto& m : store::MembersOf(conn, {id})) {
    SystemTime joined = At(m["joined_at"]);
    std::optional<std::string> left = m["left_at"].AsOptString();
    if (m["joined_at"].AsString() == s["started_at"].AsString() || joined < start) joined = start;
    if (left && (*left == s["ended_at"].AsString() || At(m["left_at"]) > end)) left = new_end;
    store::SetMemberTimes(conn, m["id"].AsString(), FormatIso(std::min(joined, end)), left);
  }
  // Clamping needs ordered bounds, ensured by the refusal of an end at or before the start. A
  // pause of 08:30–09:30 in a session now starting at 09:00 becomes 09:00–09:30; a running one
  // keeps its null end.
  for (const auto& p : store::PausesOf(conn, {id})) {
    SystemTime from = std::clamp(At(p["started_at"]), start, end);
    std::optional<std::string> to = p["ended_at"].AsOptString();
    if (to) to = FormatIso(std::clamp(At(p["ended_at"]), from, end));
    store::SetPauseTimes(conn, p["id"].AsString(), FormatIso(from), to);
  }
  store::SetSessionTimes(conn, id, FormatIso(start), new_end);
  Rebuild(conn, org, boat, std::min(start, old_start), std::max(end, old_end));
}

void CorrectMemberJoined(db::Connection& conn, const std::string& org, const db::Row& s, const std::string& user_id,
                         SystemTime joined_at) {
  const std::string boat = s["boat_id"].AsString();
  std::optional<db::Row> row;
  // When the person has several rows, the first one returned is corrected.
  for (auto& m : store::MembersOf(conn, {s["id"].AsString()}))
    if (m["user_id"].AsString() == user_id && !row) row = std::move(m);
  if (!row) throw ApiError::NotFound();
  // The latest limit for joining: the member's own departure, else the session's end, else now.
  const SystemTime until = (*row)["left_at"].IsNull() ? EndOf(s) : At((*row)["left_at"]);
  if (joined_at < At(s["started_at"])) RefuseField("joined_at", "L'embarquement ne peut précéder le début de la journée.");
  if (joined_at >= until) RefuseField("joined_at", "L'embarquement doit précéder le départ du membre.");
  const SystemTime old = At((*row)["joined_at"]);
  // Only the time between the old and new joining changes. From 10:00 to 08:30, the days touched
  // by 08:30–10:00 are checked and rebuilt.
  RefuseSignedDays(conn, org, boat, {std::min(old, joined_at), std::max(old, joined_at)});
  store::SetMemberTimes(conn, (*row)["id"].AsString(), FormatIso(joined_at), (*row)["left_at"].AsOptString());
  Rebuild(conn, org, boat, std::min(old, joined_at), std::max(old, joined_at));
}

void CorrectPauseTimes(db::Connection& conn, const std::string& org, const std::string& boat, const db::Row& p,
                       std::optional<SystemTime> started_at, std::optional<SystemTime> ended_at) {
  // Looked up under the given boat, so a pause belonging to another boat's session answers not
  // found.
  auto s = store::FindSession(conn, org, boat, p["session_id"].AsString());
  if (!s) throw ApiError::NotFound();
  if (ended_at && p["ended_at"].IsNull()) RefuseField("ended_at", "La pause est en cours.");
  const SystemTime old_start = At(p["started_at"]);
  // A running pause is measured up to now for the checks, but written back below without an end.
  const SystemTime old_end = p["ended_at"].IsNull() ? Now() : At(p["ended_at"]);
  const SystemTime start = started_at.value_or(old_start), end = ended_at.value_or(old_end);
  // Both bounds must lie within the session, an open one reaching to now; touching its start or
  // end is allowed.
  if (start < At((*s)["started_at"]) || end > EndOf(*s))
    RefuseField(started_at ? "started_at" : "ended_at", "La pause doit se tenir pendant la journée.");
  if (end <= start) RefuseField(ended_at ? "ended_at" : "started_at", "La fin doit suivre le début.");
  RefuseSignedDays(conn, org, boat, {std::min(start, old_start), std::max(end, old_end)});
  store::SetPauseTimes(conn, p["id"].AsString(), FormatIso(start),
                       p["ended_at"].IsNull() ? std::nullopt : std::optional(FormatIso(end)));
  Rebuild(conn, org, boat, std::min(start, old_start), std::max(end, old_end));
}

}  // namespace halovarde::logbook
