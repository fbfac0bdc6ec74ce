/*
 * Runs the SQL behind logbook days, crew lines, crew sessions, members and pauses, and returns
 * plain rows. It keeps no state between calls: each function works on the connection it is given
 * and starts no transaction, so steps that must hold together are grouped by the caller. Lookups
 * take the organisation, while the updates and deletes go by row id, so an id should first come
 * from a scoped lookup. A session is open while its ended_at is NULL; closing one takes three
 * calls, for the session, its members and its running pauses, and the same time given to them is
 * what later lets a resumed day bring the members back.
 */
#include "logbook/store.h"

#include "core/clock.h"
#include "core/ids.h"

namespace halovarde::logbook::store {
namespace {

// Takes the result by value so that the row can be moved out. Further rows are dropped without
// notice, so the query itself has to narrow down to one.
std::optional<db::Row> First(db::Result res) {
  if (res.rows.empty()) return std::nullopt;
  return std::move(res.rows.front());
}

// "?, ?, ?" for n values (at least one, so an empty list matches nothing).
std::string Marks(std::size_t n) {
  // The first mark is written before the loop, which adds the other n - 1: for 3 ids it runs twice
  // and gives "?, ?, ?".
  std::string out = "?";
  for (std::size_t i = 1; i < n; ++i) out += ", ?";
  return out;
}

db::Params Ids(const std::vector<std::string>& ids) {
  db::Params p;
  for (const auto& id : ids) p.emplace_back(id);
  // Marks(0) still writes one mark, so an empty list needs one value here too; otherwise marks and
  // values would differ in number. Call both helpers with the same list.
  if (p.empty()) p.emplace_back("");
  return p;
}

// One list for the three day lookups, so their rows carry the same fields. The space at the end
// matters: callers append "WHERE" directly.
constexpr const char* kDayColumns =
    "SELECT id, organization_id, boat_id, entry_date, operating_mode, navigation_minutes, cargo_minutes, signed_at, "
    "signed_by_user_id, signed_by_name, content_hash, created_at, updated_at FROM logbook_days ";

// Shared by the session reads, again with the space that separates it from the appended "WHERE".
constexpr const char* kSessionColumns =
    "SELECT id, organization_id, boat_id, started_at, ended_at, end_reason, captain_user_id, start_location_name, "
    "start_latitude, start_longitude, end_location_name, end_latitude, end_longitude, created_at FROM crew_sessions ";

// " AND <column> = ?" with its value when `boat` is given; nothing for every boat.
std::string BoatFilter(const char* column, const std::string& boat, db::Params& params) {
  // Adds the value at the end of `params`, so the returned text must stand after the marks already
  // bound and before any later one. The column name goes into the SQL as it is: pass a literal,
  // not input.
  if (boat.empty()) return "";
  params.emplace_back(boat);
  return std::string(" AND ") + column + " = ?";
}

}  // namespace

std::optional<db::Row> FindDay(db::Connection& conn, const std::string& org, const std::string& boat,
                               const std::string& date) {
  // A boat has one day per date (the conflict key in EnsureDay), so at most one row can match.
  return First(conn.Query(std::string(kDayColumns) + "WHERE organization_id = ? AND boat_id = ? AND entry_date = ?",
                          {org, boat, date}));
}

std::optional<db::Row> FindDayById(db::Connection& conn, const std::string& org, const std::string& id) {
  return First(conn.Query(std::string(kDayColumns) + "WHERE organization_id = ? AND id = ?", {org, id}));
}

// Inserts first and reads afterwards, instead of checking first, so two callers racing for the
// same day both end up with the id of the one row.
std::string EnsureDay(db::Connection& conn, const std::string& org, const std::string& boat, const std::string& date) {
  std::string now = NowIso();
  conn.Query("INSERT INTO logbook_days (id, organization_id, boat_id, entry_date, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (boat_id, entry_date) DO NOTHING",
             {NewUuid(), org, boat, date, now, now});
  // The id is read back because the new uuid is not stored when the day already existed. The
  // conflict key has no organisation but this lookup does: value() throws if the boat's day
  // belongs to another one, so check the boat before calling.
  return FindDay(conn, org, boat, date).value()["id"].AsString();
}

void SetMode(db::Connection& conn, const std::string& day_id, const std::optional<std::string>& mode) {
  // No condition on signed_at here or in SetMinutes: the refusal to change a signed day has to
  // come before the call.
  conn.Query("UPDATE logbook_days SET operating_mode = ?, updated_at = ? WHERE id = ?", {mode, NowIso(), day_id});
}

void SetMinutes(db::Connection& conn, const std::string& day_id, int navigation, int cargo) {
  conn.Query("UPDATE logbook_days SET navigation_minutes = ?, cargo_minutes = ?, updated_at = ? WHERE id = ?",
             {navigation, cargo, NowIso(), day_id});
}

void MarkSigned(db::Connection& conn, const std::string& day_id, const std::string& user_id, const std::string& name,
                const std::string& hash) {
  std::string now = NowIso();
  // The first signature stands: on a signed day the condition matches no row, and nothing is
  // returned to say so. A caller who needs to know reads the day again.
  conn.Query("UPDATE logbook_days SET signed_at = ?, signed_by_user_id = ?, signed_by_name = ?, content_hash = ?, "
             "updated_at = ? WHERE id = ? AND signed_at IS NULL",
             {now, user_id, name, hash, now, day_id});
}

std::vector<db::Row> DaysBetween(db::Connection& conn, const std::string& org, const std::string& boat,
                                 const std::string& from, const std::string& to) {
  // Values follow the order of the marks: organisation, from, to, then the boat if BoatFilter adds
  // one. Both bounds are included, so equal dates select a single day.
  db::Params p{org, from, to};
  std::string sql = std::string(kDayColumns) + "WHERE organization_id = ? AND entry_date >= ? AND entry_date <= ?" +
                    BoatFilter("boat_id", boat, p) + " ORDER BY entry_date DESC, boat_id";
  return conn.Query(sql, p).rows;
}

void InsertCrewLine(db::Connection& conn, const CrewLine& l) {
  std::string now = NowIso();
  // The id comes from the caller, unlike a session member's, which is made on insertion. `source`
  // decides the line's fate on a rebuild: 'session' lines are deleted by DeleteSessionLines,
  // others stay.
  conn.Query("INSERT INTO logbook_crew (id, organization_id, day_id, user_id, crew_name, crew_function, qualification, "
             "service_book_number, work_periods, work_start, work_end, boarded_at, left_at, navigation_minutes, "
             "is_live, source, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {l.id, l.org, l.day_id, l.user_id, l.crew_name, l.crew_function, l.qualification, l.service_book_number,
              l.work_periods, l.work_start, l.work_end, l.boarded_at, l.left_at, l.navigation_minutes, l.is_live,
              l.source, now, now});
}

std::vector<db::Row> CrewOfDays(db::Connection& conn, const std::vector<std::string>& day_ids) {
  // One query serves several days, and their lines come back mixed in creation order: group them
  // by day_id. The id settles the order of lines created at the same instant.
  return conn
      .Query("SELECT id, day_id, user_id, crew_name, crew_function, qualification, service_book_number, work_periods, "
             "work_start, work_end, boarded_at, left_at, navigation_minutes, is_live, source, notes, created_at "
             "FROM logbook_crew WHERE day_id IN (" + Marks(day_ids.size()) + ") ORDER BY created_at, id",
             Ids(day_ids))
      .rows;
}

std::optional<db::Row> FindCrewLine(db::Connection& conn, const std::string& org, const std::string& id) {
  // The organisation is checked here and not in CorrectCrewLine or DeleteCrewLine, which go by id
  // alone.
  return First(conn.Query("SELECT id, day_id, user_id, crew_function, source FROM logbook_crew "
                          "WHERE organization_id = ? AND id = ?",
                          {org, id}));
}

void CorrectCrewLine(db::Connection& conn, const std::string& id, const std::string& function,
                     const std::string& work_periods, int navigation_minutes) {
  // Turning the source to 'manual' is what takes the line out of reach of DeleteSessionLines;
  // without it the next rebuild would delete the correction.
  conn.Query("UPDATE logbook_crew SET crew_function = ?, work_periods = ?, navigation_minutes = ?, is_live = FALSE, "
             "source = 'manual', updated_at = ? WHERE id = ?",
             {function, work_periods, navigation_minutes, NowIso(), id});
}

void DeleteCrewLine(db::Connection& conn, const std::string& id) {
  conn.Query("DELETE FROM logbook_crew WHERE id = ?", {id});
}

void DeleteSessionLines(db::Connection& conn, const std::string& day_id) {
  // Spares lines added or corrected by hand. If a day has two 'session' lines and one 'manual',
  // the manual one remains, and a rebuild has to avoid adding that member twice.
  conn.Query("DELETE FROM logbook_crew WHERE day_id = ? AND source = 'session'", {day_id});
}

std::vector<db::Row> CrewLinesBetween(db::Connection& conn, const std::string& org, const std::string& boat,
                                      const std::string& from, const std::string& to) {
  db::Params p{org, from, to};
  std::string sql =
      "SELECT c.user_id, c.crew_name, c.crew_function, c.work_periods, c.navigation_minutes, d.entry_date, d.boat_id "
      "FROM logbook_crew c JOIN logbook_days d ON d.id = c.day_id "
      "WHERE d.organization_id = ? AND d.entry_date >= ? AND d.entry_date <= ?" +
      BoatFilter("d.boat_id", boat, p) + " ORDER BY c.crew_name, c.user_id";
  return conn.Query(sql, p).rows;
}

std::optional<db::Row> OpenSession(db::Connection& conn, const std::string& org, const std::string& boat) {
  // Has no ordering, as it counts on a boat having at most one open session.
  return First(conn.Query(std::string(kSessionColumns) + "WHERE organization_id = ? AND boat_id = ? AND ended_at IS NULL",
                          {org, boat}));
}

std::optional<db::Row> LastSession(db::Connection& conn, const std::string& org, const std::string& boat) {
  auto rows = RecentSessions(conn, org, boat, 1);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<db::Row> FindSession(db::Connection& conn, const std::string& org, const std::string& boat,
                                   const std::string& id) {
  return First(
      conn.Query(std::string(kSessionColumns) + "WHERE organization_id = ? AND boat_id = ? AND id = ?", {org, boat, id}));
}

std::vector<db::Row> RecentSessions(db::Connection& conn, const std::string& org, const std::string& boat, int limit) {
  return conn
      .Query(std::string(kSessionColumns) +
                 "WHERE organization_id = ? AND boat_id = ? ORDER BY started_at DESC, created_at DESC LIMIT ?",
             {org, boat, limit})
      .rows;
}

std::vector<db::Row> SessionsOverlapping(db::Connection& conn, const std::string& org, const std::string& boat,
                                         const std::string& from, const std::string& to) {
  // `to` is bound before `from`, because the first test is started_at < to and the second ended_at
  // > from. Both are strict: for 10:00 to 12:00, a session ended at 10:00 or started at 12:00 is
  // left out, while one from 09:00 to 10:01 is in.
  db::Params p{org, to, from};
  std::string sql = std::string(kSessionColumns) +
                    "WHERE organization_id = ? AND started_at < ? AND (ended_at IS NULL OR ended_at > ?)" +
                    BoatFilter("boat_id", boat, p) + " ORDER BY started_at";
  return conn.Query(sql, p).rows;
}

std::vector<db::Row> OpenSessions(db::Connection& conn, const std::string& org, const std::string& boat) {
  db::Params p{org};
  std::string sql = std::string(kSessionColumns) + "WHERE organization_id = ? AND ended_at IS NULL" +
                    BoatFilter("boat_id", boat, p) + " ORDER BY started_at";
  return conn.Query(sql, p).rows;
}

void InsertSession(db::Connection& conn, const NewSession& s) {
  std::string now = NowIso();
  // ended_at is not among the columns, so the new session counts as open. Its members are added
  // separately with InsertMember.
  conn.Query("INSERT INTO crew_sessions (id, organization_id, boat_id, started_at, captain_user_id, start_location_name, "
             "start_latitude, start_longitude, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {s.id, s.org, s.boat_id, s.started_at, s.captain_user_id, s.start_location_name, s.start_latitude,
              s.start_longitude, s.created_by, now, now});
}

void CloseSession(db::Connection& conn, const std::string& id, const SessionEnd& e) {
  // Touches the session row alone: CloseMembers and EndRunningPauses do the rest. There is no test
  // that the session is still open, so a second call overwrites the first end.
  conn.Query("UPDATE crew_sessions SET ended_at = ?, end_reason = ?, end_location_name = ?, end_latitude = ?, "
             "end_longitude = ?, updated_at = ? WHERE id = ?",
             {e.ended_at, e.reason, e.location_name, e.latitude, e.longitude, NowIso(), id});
}

void ReopenSession(db::Connection& conn, const std::string& id) {
  // Clears the five fields CloseSession wrote. Read the old ended_at before this call, since
  // RejoinMembersLeftAt needs it to find who left at the closing.
  conn.Query("UPDATE crew_sessions SET ended_at = NULL, end_reason = NULL, end_location_name = NULL, "
             "end_latitude = NULL, end_longitude = NULL, updated_at = ? WHERE id = ?",
             {NowIso(), id});
}

void UpdateSessionStart(db::Connection& conn, const std::string& id, const std::string& started_at,
                        const std::string& captain, const std::optional<std::string>& location) {
  // The three values are written whatever changed, so pass the current ones for those that should
  // stay.
  conn.Query("UPDATE crew_sessions SET started_at = ?, captain_user_id = ?, start_location_name = ?, updated_at = ? "
             "WHERE id = ?",
             {started_at, captain, location, NowIso(), id});
}

void SetSessionTimes(db::Connection& conn, const std::string& id, const std::string& started_at,
                     const std::optional<std::string>& ended_at) {
  // Replaces both times: to correct the start of a closed session, pass its present end as well,
  // as an empty one would make it open again.
  conn.Query("UPDATE crew_sessions SET started_at = ?, ended_at = ?, updated_at = ? WHERE id = ?",
             {started_at, ended_at, NowIso(), id});
}

std::vector<db::Row> MembersOf(db::Connection& conn, const std::vector<std::string>& session_ids) {
  return conn
      .Query("SELECT id, session_id, user_id, joined_at, left_at, replaced_by_user_id FROM crew_session_members "
             "WHERE session_id IN (" + Marks(session_ids.size()) + ") ORDER BY joined_at, id",
             Ids(session_ids))
      .rows;
}

void InsertMember(db::Connection& conn, const std::string& org, const std::string& session_id,
                  const std::string& user_id, const std::string& joined_at, const std::optional<std::string>& left_at) {
  conn.Query("INSERT INTO crew_session_members (id, organization_id, session_id, user_id, joined_at, left_at) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {NewUuid(), org, session_id, user_id, joined_at, left_at});
}

void CloseMembers(db::Connection& conn, const std::string& session_id, const std::string& at) {
  // Earlier departures are kept: a member replaced at 10:00 still has left_at 10:00 after a
  // closing at 12:00.
  conn.Query("UPDATE crew_session_members SET left_at = ? WHERE session_id = ? AND left_at IS NULL", {at, session_id});
}

void LeaveMember(db::Connection& conn, const std::string& member_row_id, const std::string& at,
                 const std::optional<std::string>& replaced_by) {
  // Ends one presence by its row id. The replacement noted here also keeps RejoinMembersLeftAt
  // from bringing this member back.
  conn.Query("UPDATE crew_session_members SET left_at = ?, replaced_by_user_id = ? WHERE id = ?",
             {at, replaced_by, member_row_id});
}

void SetMemberTimes(db::Connection& conn, const std::string& member_row_id, const std::string& joined_at,
                    const std::optional<std::string>& left_at) {
  conn.Query("UPDATE crew_session_members SET joined_at = ?, left_at = ? WHERE id = ?", {joined_at, left_at, member_row_id});
}

void DeleteMember(db::Connection& conn, const std::string& member_row_id) {
  conn.Query("DELETE FROM crew_session_members WHERE id = ?", {member_row_id});
}

void RejoinMembersLeftAt(db::Connection& conn, const std::string& session_id, const std::string& at) {
  // The match is exact, so `at` must be the very value given to CloseMembers. On a day closed at
  // 11:30, members who left at 11:30 return, while one who left at 09:00 or was replaced at 11:30
  // does not.
  conn.Query("UPDATE crew_session_members SET left_at = NULL WHERE session_id = ? AND left_at = ? "
             "AND replaced_by_user_id IS NULL",
             {session_id, at});
}

std::vector<db::Row> PausesOf(db::Connection& conn, const std::vector<std::string>& session_ids) {
  return conn
      .Query("SELECT id, session_id, member_user_id, started_at, ended_at, reason FROM crew_pauses "
             "WHERE session_id IN (" + Marks(session_ids.size()) + ") ORDER BY started_at, id",
             Ids(session_ids))
      .rows;
}

std::optional<db::Row> FindPause(db::Connection& conn, const std::string& org, const std::string& boat,
                                 const std::string& id) {
  // The boat is checked through the pause's session, so a pause id of another boat in the same
  // organisation finds nothing.
  return First(conn.Query("SELECT p.id, p.session_id, p.member_user_id, p.started_at, p.ended_at, p.reason "
                          "FROM crew_pauses p JOIN crew_sessions s ON s.id = p.session_id "
                          "WHERE p.organization_id = ? AND s.boat_id = ? AND p.id = ?",
                          {org, boat, id}));
}

void InsertPause(db::Connection& conn, const std::string& id, const std::string& org, const std::string& session_id,
                 const std::optional<std::string>& member, const std::string& started_at,
                 const std::optional<std::string>& ended_at, const std::optional<std::string>& reason) {
  // An end can be given at once, for a pause that is already over when recorded, such as the gap
  // between a closing and a resumption.
  conn.Query("INSERT INTO crew_pauses (id, organization_id, session_id, member_user_id, started_at, ended_at, reason) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {id, org, session_id, member, started_at, ended_at, reason});
}

void EndPause(db::Connection& conn, const std::string& id, const std::string& at) {
  // A pause already ended keeps its first end, so repeating the call changes nothing.
  conn.Query("UPDATE crew_pauses SET ended_at = ? WHERE id = ? AND ended_at IS NULL", {at, id});
}

void EndRunningPauses(db::Connection& conn, const std::string& session_id, const std::string& at) {
  // Has no filter on the member, so the crew's pause and the members' own end together.
  conn.Query("UPDATE crew_pauses SET ended_at = ? WHERE session_id = ? AND ended_at IS NULL", {at, session_id});
}

void SetPauseTimes(db::Connection& conn, const std::string& id, const std::string& started_at,
                   const std::optional<std::string>& ended_at) {
  // Unlike EndPause, this overwrites an existing end, and writes both times: pass the current
  // value of the one not corrected.
  conn.Query("UPDATE crew_pauses SET started_at = ?, ended_at = ? WHERE id = ?", {started_at, ended_at, id});
}

}  // namespace halovarde::logbook::store
