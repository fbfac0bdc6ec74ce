/*
 * Works out, for the members of the given sessions, when they were present and which parts of that
 * were work. WorkOf loads members and pauses for all the sessions at once, then cuts the pauses
 * from each member's presence. Sessions still open are measured up to a single `now`, taken at the
 * start so that the results agree with each other.
 */
#include "logbook/presence.h"

#include <map>

#include "logbook/store.h"

namespace halovarde::logbook {

std::vector<MemberWork> WorkOf(db::Connection& conn, const std::vector<db::Row>& sessions) {
  const SystemTime now = Now();
  auto at = [&](const db::Value& v) { return ParseIso(v.AsString()).value_or(now); };
  std::vector<std::string> ids;
  std::map<std::string, const db::Row*> by_id;
  for (const auto& s : sessions) {
    ids.push_back(s["id"].AsString());
    by_id[s["id"].AsString()] = &s;
  }
  auto pauses = store::PausesOf(conn, ids);
  std::vector<MemberWork> out;
  for (const auto& m : store::MembersOf(conn, ids)) {
    const db::Row& s = *by_id.at(m["session_id"].AsString());
    const bool open = s["ended_at"].IsNull();
    const SystemTime session_end = open ? now : at(s["ended_at"]);
    MemberWork w{.user_id = m["user_id"].AsString(),
                 .session_id = s["id"].AsString(),
                 .boat_id = s["boat_id"].AsString(),
                 .presence = {at(m["joined_at"]), m["left_at"].IsNull() ? session_end : at(m["left_at"])}};
    std::vector<Span> paused;
    for (const auto& p : pauses) {
      if (p["session_id"].AsString() != w.session_id) continue;
      // A pause with no member applies to the whole session, one with a member only to that
      // person. With presence 07:00–18:00 and a pause 12:00–13:00, work is 07:00–12:00 and
      // 13:00–18:00.
      if (!p["member_user_id"].IsNull() && p["member_user_id"].AsString() != w.user_id) continue;
      paused.push_back({at(p["started_at"]), p["ended_at"].IsNull() ? session_end : at(p["ended_at"])});
    }
    w.at_work = SpansMinus({w.presence}, paused);
    w.captain = s["captain_user_id"].AsString() == w.user_id;
    w.present_now = open && m["left_at"].IsNull();
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace halovarde::logbook
