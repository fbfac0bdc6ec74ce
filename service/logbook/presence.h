// Who was at work when, from crew sessions: each member's presence (joined to left, or to the
// session's end, or now while both are open) minus the crew's pauses and the member's own.
#pragma once
#include <string>
#include <vector>

#include "core/db/database.h"
#include "logbook/activity.h"

namespace halovarde::logbook {

struct MemberWork {
  std::string user_id, session_id, boat_id;
  Span presence;
  std::vector<Span> at_work;  // presence minus pauses
  bool captain = false;
  bool present_now = false;  // still aboard an open session
};

// One entry per member row of the sessions (rows of store::SessionsOverlapping and the like).
std::vector<MemberWork> WorkOf(db::Connection& conn, const std::vector<db::Row>& sessions);

}  // namespace halovarde::logbook
