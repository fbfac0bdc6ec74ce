// The crew sessions of a boat: opening (with the resume question, a relay or an in-place
// correction), closing, pauses, replacements and time corrections, each keeping the invariants
// (one open session per boat, the captain aboard, one running crew pause and one per member,
// times in order and apart from the boat's other sessions) and rebuilding the logbook days it
// touches, a signed day refused. Call in the request's write transaction; refusals are thrown as
// ApiError.
#pragma once
#include <boost/json/object.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/db/database.h"

namespace halovarde::logbook {

// The session as answered: its fields, `members` (each user_id, first_name, last_name, email,
// joined_at, left_at, replaced_by_user_id) and `pauses`.
boost::json::object SessionJson(db::Connection& conn, const std::string& org, const db::Row& session);
boost::json::object PauseJson(const db::Row& pause);

struct Opening {
  std::string boat_id, created_by;
  std::vector<std::string> members;  // distinct, the captain among them
  std::string captain;
  std::optional<std::string> location;
  std::optional<double> latitude, longitude;
  std::optional<SystemTime> started_at;  // nothing: now
  std::string resume_mode = "ask";       // "ask", "resume", "new"
};
struct Opened {
  std::string session_id;
  bool created = false;  // false: the open session corrected in place
};
Opened OpenSessionFor(db::Connection& conn, const std::string& org, const Opening& opening);

struct Closing {
  std::optional<std::string> location;
  std::optional<double> latitude, longitude;
  std::optional<SystemTime> ended_at;  // nothing: now
};
// The open session closed; throws 409 CREW_SESSION_NOT_OPEN without one.
std::string CloseSessionOf(db::Connection& conn, const std::string& org, const std::string& boat, const Closing& closing);

// A pause of the whole crew (`member` nothing) or of one present member, from now.
std::string StartPause(db::Connection& conn, const std::string& org, const std::string& boat,
                       const std::optional<std::string>& member, const std::optional<std::string>& reason);
// Ends the pause now (an ended one is left as it is).
void EndPauseNow(db::Connection& conn, const std::string& org, const std::string& boat, const db::Row& pause);

// `from` leaves now, replaced by `to` who joins.
std::string ReplaceMember(db::Connection& conn, const std::string& org, const std::string& boat,
                          const std::string& from, const std::string& to);

void CorrectSessionTimes(db::Connection& conn, const std::string& org, const db::Row& session,
                         std::optional<SystemTime> started_at, std::optional<SystemTime> ended_at);
void CorrectMemberJoined(db::Connection& conn, const std::string& org, const db::Row& session,
                         const std::string& user_id, SystemTime joined_at);
void CorrectPauseTimes(db::Connection& conn, const std::string& org, const std::string& boat, const db::Row& pause,
                       std::optional<SystemTime> started_at, std::optional<SystemTime> ended_at);

}  // namespace halovarde::logbook
