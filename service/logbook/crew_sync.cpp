/*
 * Changes one crew line of a logbook day and, when a person is added or removed, the matching
 * presences in the boat's sessions. The day's window is the link between the two: sessions
 * overlapping it are fetched, and a presence is written or cut at its edges so that neighbouring
 * days keep theirs. Correcting hours touches the line alone. Removal ends with a rebuild of the
 * day, while adding and correcting write the line's work and navigation figures directly.
 */
#include "logbook/crew_sync.h"

#include <boost/json.hpp>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "logbook/days.h"
#include "logbook/paris_time.h"
#include "logbook/store.h"

namespace halovarde::logbook {
namespace {

// Unparsable text counts as the current time, which then acts as a real bound in the window
// comparisons below.
SystemTime At(const db::Value& v) { return ParseIso(v.AsString()).value_or(Now()); }

std::vector<db::Row> SessionsOfDay(db::Connection& conn, const std::string& org, const db::Row& day,
                                   const DayWindow& window) {
  return store::SessionsOverlapping(conn, org, day["boat_id"].AsString(), FormatIso(window.start),
                                    FormatIso(window.end));
}

std::vector<std::string> IdsOf(const std::vector<db::Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r["id"].AsString());
  return out;
}

}  // namespace

// Writes the line first, then a presence in the sessions of the day where the member has none.
void AddMemberToDay(db::Connection& conn, const std::string& org, const db::Row& day, const org::MemberView& member,
                    const std::string& function, const std::vector<Range>& periods) {
  const std::string boat = day["boat_id"].AsString(), date = day["entry_date"].AsString();
  store::CrewLine line{.id = NewUuid(), .org = org, .day_id = day["id"].AsString(), .user_id = member.id};
  line.crew_name = member.DisplayName();
  line.crew_function = function;
  if (!member.service_book_number.empty()) line.service_book_number = member.service_book_number;
  line.work_periods = boost::json::serialize(RangesJson(periods));
  // Navigation is the part of the work spent while the boat was under way: work 08:00–12:00
  // against navigation 10:00–14:00 gives 120 minutes.
  line.navigation_minutes = OverlapMinutes(periods, NavigationRanges(conn, org, boat, date));
  store::InsertCrewLine(conn, line);

  const DayWindow window = WindowOf(date);
  auto sessions = SessionsOfDay(conn, org, day, window);
  auto members = store::MembersOf(conn, IdsOf(sessions));
  for (const auto& s : sessions) {
    bool aboard = false;
    for (const auto& m : members)
      if (m["session_id"].AsString() == s["id"].AsString() && m["user_id"].AsString() == member.id) aboard = true;
    // An existing row, even an ended one, is enough to skip the session, so no second presence is
    // laid over the first.
    if (aboard) continue;
    const SystemTime from = std::max(At(s["started_at"]), window.start);
    // Stays empty only when the session is open and the day is not over: the member is then still
    // aboard. A session from 22:00 to 06:00 the next morning, added for its first day, gives a
    // presence from 22:00 to midnight.
    std::optional<std::string> to;
    if (!s["ended_at"].IsNull()) to = FormatIso(std::min(At(s["ended_at"]), window.end));
    else if (Now() >= window.end) to = FormatIso(window.end);
    store::InsertMember(conn, org, s["id"].AsString(), member.id, FormatIso(from), to);
  }
}

// No periods given keeps the stored ones, while an empty list clears them. Navigation is
// recomputed in both cases.
void CorrectMemberHours(db::Connection& conn, const std::string& org, const db::Row& day, const std::string& line_id,
                        const std::string& function, const std::optional<std::vector<Range>>& periods) {
  std::vector<Range> work;
  if (periods) {
    // Merged before counting, so that overlapping entries do not count the same minutes twice.
    work = Merge(*periods);
  } else {
    for (const auto& l : store::CrewOfDays(conn, {day["id"].AsString()}))
      if (l["id"].AsString() == line_id) work = RangesFromJson(l["work_periods"].AsString());
  }
  int navigation = OverlapMinutes(work, NavigationRanges(conn, org, day["boat_id"].AsString(), day["entry_date"].AsString()));
  store::CorrectCrewLine(conn, line_id, function, boost::json::serialize(RangesJson(work)), navigation);
}

void RemoveMemberFromDay(db::Connection& conn, const std::string& org, const db::Row& day, const db::Row& line) {
  const std::string user = line["user_id"].AsString();
  // A line that carries just a name has no user to look for in the sessions; it is simply deleted.
  if (!user.empty()) {
    const DayWindow window = WindowOf(day["entry_date"].AsString());
    auto sessions = SessionsOfDay(conn, org, day, window);
    // Goes through the sessions before the first write, so a refusal leaves the presences as they
    // were.
    for (const auto& s : sessions)
      if (s["captain_user_id"].AsString() == user)
        throw http::ApiError::Conflict("CREW_CAPTAIN",
                                       "Ce membre est le capitaine d'une session de cette journée : désignez d'abord "
                                       "un autre capitaine.");
    const SystemTime now = Now();
    for (const auto& m : store::MembersOf(conn, IdsOf(sessions))) {
      if (m["user_id"].AsString() != user) continue;
      // Gets set by the loop below, because the members were fetched by the ids of these same
      // sessions.
      const db::Row* session = nullptr;
      for (const auto& s : sessions)
        if (s["id"].AsString() == m["session_id"].AsString()) session = &s;
      const SystemTime from = At(m["joined_at"]);
      // The end of the presence is the member's departure, else the session's end, else now.
      const SystemTime to = !m["left_at"].IsNull()              ? At(m["left_at"])
                            : !(*session)["ended_at"].IsNull() ? At((*session)["ended_at"])
                                                                : now;
      // A presence that only touches the day's edge has no time in it and is left alone.
      if (to <= window.start || from >= window.end) continue;
      const std::optional<std::string> left = m["left_at"].AsOptString();
      const std::string id = m["id"].AsString();
      // Cuts the day out of the presence. Inside the day, the row goes; across both edges, it
      // splits in two; across one edge, only the outer part remains. For the 2nd, a presence from
      // the 1st at 20:00 to the 3rd at 06:00 becomes one ending as the 2nd begins and another
      // starting as the 3rd begins.
      if (from >= window.start && to <= window.end) {
        store::DeleteMember(conn, id);
      } else if (from < window.start && to > window.end) {
        store::SetMemberTimes(conn, id, m["joined_at"].AsString(), FormatIso(window.start));
        // Takes over the original departure, a null one included, so someone still aboard stays
        // aboard after the day.
        store::InsertMember(conn, org, m["session_id"].AsString(), user, FormatIso(window.end), left);
      } else if (from < window.start) {
        store::SetMemberTimes(conn, id, m["joined_at"].AsString(), FormatIso(window.start));
      } else {
        store::SetMemberTimes(conn, id, FormatIso(window.end), left);
      }
    }
  }
  store::DeleteCrewLine(conn, line["id"].AsString());
  // Comes after the deletions, so the rebuild reads sessions where the member no longer appears
  // that day.
  RebuildDay(conn, org, day["boat_id"].AsString(), day["entry_date"].AsString(), false);
}

}  // namespace halovarde::logbook
