// A day's crew corrected from the logbook, and carried over to the boat's crew sessions of that
// day so the working-time screens follow: an added member joins the day's sessions, a removed
// one leaves them for that day. Call in the request's write transaction, the day unsigned.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "logbook/day_rules.h"
#include "org/users.h"

namespace halovarde::logbook {

// Adds the member's line (kept as written when the day is rebuilt) and puts the member aboard
// the day's sessions that lack them, for the part of each session inside the day.
void AddMemberToDay(db::Connection& conn, const std::string& org, const db::Row& day, const org::MemberView& member,
                    const std::string& function, const std::vector<Range>& periods);

// Sets the line's function and, when given, its work periods; the line is then kept as written.
void CorrectMemberHours(db::Connection& conn, const std::string& org, const db::Row& day, const std::string& line_id,
                        const std::string& function, const std::optional<std::vector<Range>>& periods);

// Removes the line and the member's presence in the day's sessions (a presence reaching into
// other days keeps those parts). Throws 409 CREW_CAPTAIN when the member captains one of them.
void RemoveMemberFromDay(db::Connection& conn, const std::string& org, const db::Row& day, const db::Row& line);

}  // namespace halovarde::logbook
