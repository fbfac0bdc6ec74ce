/*
 * Reads a voyage's events in journal order and derives from them the passing times of its planned
 * locks and the list of its event types. Reads of events go through OrderedEvents, which loads
 * them from the store and sorts them with JournalBefore. RecordPhase is the writing side: it
 * inserts an event with its author's name and then signals the end of a voyage.
 */
#include "journal/journal.h"

#include <boost/json.hpp>

#include <algorithm>

#include "core/ids.h"
#include "journal/event_rules.h"
#include "journal/progress.h"
#include "journal/store.h"
#include "org/users.h"

namespace halovarde::journal {

std::vector<db::Row> OrderedEvents(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  auto rows = store::LiveEvents(conn, org, voyage_id);
  auto key = [](const db::Row& r) {
    return OrderKey{r["event_at"].AsString(), r["event_type"].AsString(), r["created_at"].AsString(),
                    r["creation_seq"].AsInt()};
  };
  // Stable, so rows with equal keys keep the order the store gave them.
  std::stable_sort(rows.begin(), rows.end(), [&](const db::Row& a, const db::Row& b) { return JournalBefore(key(a), key(b)); });
  return rows;
}

std::vector<LockState> LockStates(db::Connection& conn, const std::string& org, const reference::Network& net,
                                  const std::string& voyage_id) {
  std::vector<LockState> states;
  std::vector<PlannedLockKey> keys;
  for (auto& p : voyages::PlannedLocksOf(conn, org, voyage_id)) {
    const reference::Lock* ref = p.lock_ref_id ? net.FindLock(*p.lock_ref_id) : nullptr;
    // The isrs value is tried only when the id is missing or finds no lock. If both fail, ref
    // stays null and the key has an empty id beside the name.
    if (!ref && !p.isrs.empty()) ref = net.FindLock(p.isrs);
    // The key copies the name before the next line moves p away. Both lists grow together, so
    // index i means the same lock in each and in the result of PassedAt.
    keys.push_back({ref ? ref->id : "", p.name});
    states.push_back({std::move(p), ref, std::nullopt});
  }
  std::vector<LockEventKey> events;
  for (const auto& e : OrderedEvents(conn, org, voyage_id))
    events.push_back({e["event_type"].AsString(), e["lock_id"].AsString(), e["lock_name"].AsString(),
                      e["description"].AsString(), e["event_at"].AsString()});
  auto passed = PassedAt(keys, events);
  for (std::size_t i = 0; i < states.size(); ++i) states[i].passed_at = passed[i];
  return states;
}

// Falls back to the listening address without a public URL, and drops trailing slashes so that a
// path added later doesn't double them.
std::string TrackingOrigin(const Settings& s) {
  std::string base = s.public_url.empty() ? "http://" + s.listen_host + ":" + std::to_string(s.listen_port) : s.public_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string AuthorName(db::Connection& conn, const std::string& user_id, const std::string& fallback) {
  if (user_id.empty()) return fallback;
  if (auto user = org::FindUserById(conn, user_id)) {
    std::string name = user->first_name;
    // The space goes in only after a first name; a user with both names empty gets the fallback,
    // like an unknown one.
    if (!user->last_name.empty()) name += (name.empty() ? "" : " ") + user->last_name;
    if (!name.empty()) return name;
  }
  return fallback;
}

void VoyageJournalPort::RecordPhase(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                    const PhaseEvent& e) {
  store::InsertEvent(conn, {.id = NewUuid(),
                            .org = org,
                            .voyage_id = voyage_id,
                            .type = e.type,
                            .at = e.at,
                            .columns = {{"fuel_tank_level_liters", e.fuel},
                                        {"engine_hours", e.main_hours},
                                        {"engine_readings", boost::json::serialize(e.engine_readings)}},
                            .created_by = e.created_by,
                            .created_by_name = AuthorName(conn, e.created_by, "")});
  // Runs after the insert and on the same connection, so the voyage_end event is already written
  // when the provider is called.
  if (e.type == "voyage_end" && providers_.voyage_end) providers_.voyage_end->VoyageEnded(conn, org, voyage_id);
}

std::vector<std::string> VoyageJournalPort::EventTypes(db::Connection& conn, const std::string& org,
                                                       const std::string& voyage_id) {
  std::vector<std::string> out;
  for (const auto& r : OrderedEvents(conn, org, voyage_id)) out.push_back(r["event_type"].AsString());
  return out;
}

}  // namespace halovarde::journal
