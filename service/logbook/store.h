// The logbook's and the crew sessions' SQL behind typed functions. Every read is scoped by
// organisation; times are ISO-8601 UTC texts.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace halovarde::logbook::store {

// ---- logbook days ----

std::optional<db::Row> FindDay(db::Connection& conn, const std::string& org, const std::string& boat,
                               const std::string& date);
std::optional<db::Row> FindDayById(db::Connection& conn, const std::string& org, const std::string& id);
// The day's id, the day created (without mode) when missing.
std::string EnsureDay(db::Connection& conn, const std::string& org, const std::string& boat, const std::string& date);
void SetMode(db::Connection& conn, const std::string& day_id, const std::optional<std::string>& mode);
void SetMinutes(db::Connection& conn, const std::string& day_id, int navigation, int cargo);
void MarkSigned(db::Connection& conn, const std::string& day_id, const std::string& user_id, const std::string& name,
                const std::string& hash);
// Days of the organisation between two dates included, newest first; `boat` "" for every boat.
std::vector<db::Row> DaysBetween(db::Connection& conn, const std::string& org, const std::string& boat,
                                 const std::string& from, const std::string& to);

// ---- crew lines ----

struct CrewLine {
  std::string id, org, day_id;
  std::optional<std::string> user_id;
  std::string crew_name, crew_function;
  std::optional<std::string> qualification, service_book_number;
  std::string work_periods = "[]";  // JSON
  std::optional<std::string> work_start, work_end, boarded_at, left_at;
  int navigation_minutes = 0;
  bool is_live = false;
  std::string source = "manual";
};
void InsertCrewLine(db::Connection& conn, const CrewLine& line);
// Lines of the days, in creation order.
std::vector<db::Row> CrewOfDays(db::Connection& conn, const std::vector<std::string>& day_ids);
std::optional<db::Row> FindCrewLine(db::Connection& conn, const std::string& org, const std::string& id);
// A correction by hand: the line is then kept when the day is rebuilt from the sessions.
void CorrectCrewLine(db::Connection& conn, const std::string& id, const std::string& function,
                     const std::string& work_periods, int navigation_minutes);
void DeleteCrewLine(db::Connection& conn, const std::string& id);
void DeleteSessionLines(db::Connection& conn, const std::string& day_id);
// The organisation's lines between two dates included, with their day's date, boat and
// navigation; `boat` "" for every boat.
std::vector<db::Row> CrewLinesBetween(db::Connection& conn, const std::string& org, const std::string& boat,
                                      const std::string& from, const std::string& to);

// ---- crew sessions ----

std::optional<db::Row> OpenSession(db::Connection& conn, const std::string& org, const std::string& boat);
// The boat's session started last (open or closed).
std::optional<db::Row> LastSession(db::Connection& conn, const std::string& org, const std::string& boat);
std::optional<db::Row> FindSession(db::Connection& conn, const std::string& org, const std::string& boat,
                                   const std::string& id);
// The boat's sessions started last, newest first.
std::vector<db::Row> RecentSessions(db::Connection& conn, const std::string& org, const std::string& boat, int limit);
// The boat's sessions (every boat's when `boat` is "") with a part in [from, to); open ones
// count up to now.
std::vector<db::Row> SessionsOverlapping(db::Connection& conn, const std::string& org, const std::string& boat,
                                         const std::string& from, const std::string& to);
// The organisation's open sessions (of one boat when `boat` is not "").
std::vector<db::Row> OpenSessions(db::Connection& conn, const std::string& org, const std::string& boat);

struct NewSession {
  std::string id, org, boat_id, started_at, captain_user_id;
  std::optional<std::string> start_location_name;
  std::optional<double> start_latitude, start_longitude;
  std::string created_by;
};
void InsertSession(db::Connection& conn, const NewSession& s);
struct SessionEnd {
  std::string ended_at, reason;
  std::optional<std::string> location_name;
  std::optional<double> latitude, longitude;
};
void CloseSession(db::Connection& conn, const std::string& id, const SessionEnd& end);
void ReopenSession(db::Connection& conn, const std::string& id);
void UpdateSessionStart(db::Connection& conn, const std::string& id, const std::string& started_at,
                        const std::string& captain, const std::optional<std::string>& location);
void SetSessionTimes(db::Connection& conn, const std::string& id, const std::string& started_at,
                     const std::optional<std::string>& ended_at);

// ---- members and pauses ----

// Member rows of the sessions (every presence, left ones included), by joining time.
std::vector<db::Row> MembersOf(db::Connection& conn, const std::vector<std::string>& session_ids);
void InsertMember(db::Connection& conn, const std::string& org, const std::string& session_id,
                  const std::string& user_id, const std::string& joined_at, const std::optional<std::string>& left_at);
// Present members leave at `at` (left_at set where still empty).
void CloseMembers(db::Connection& conn, const std::string& session_id, const std::string& at);
void LeaveMember(db::Connection& conn, const std::string& member_row_id, const std::string& at,
                 const std::optional<std::string>& replaced_by);
void SetMemberTimes(db::Connection& conn, const std::string& member_row_id, const std::string& joined_at,
                    const std::optional<std::string>& left_at);
void DeleteMember(db::Connection& conn, const std::string& member_row_id);
// Members who left exactly at `at` come back (a resumed day): their left_at is cleared.
void RejoinMembersLeftAt(db::Connection& conn, const std::string& session_id, const std::string& at);

std::vector<db::Row> PausesOf(db::Connection& conn, const std::vector<std::string>& session_ids);
std::optional<db::Row> FindPause(db::Connection& conn, const std::string& org, const std::string& boat,
                                 const std::string& id);
void InsertPause(db::Connection& conn, const std::string& id, const std::string& org, const std::string& session_id,
                 const std::optional<std::string>& member, const std::string& started_at,
                 const std::optional<std::string>& ended_at, const std::optional<std::string>& reason);
void EndPause(db::Connection& conn, const std::string& id, const std::string& at);
// Running pauses of the session end at `at`.
void EndRunningPauses(db::Connection& conn, const std::string& session_id, const std::string& at);
void SetPauseTimes(db::Connection& conn, const std::string& id, const std::string& started_at,
                   const std::optional<std::string>& ended_at);

}  // namespace halovarde::logbook::store
