// The journal's own operations on a voyage's events, shared by its handlers and by the port the
// voyages write their start and end through.
#pragma once
#include <boost/json/object.hpp>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/context.h"
#include "core/db/database.h"
#include "journal/providers.h"
#include "reference/network.h"
#include "voyages/providers.h"
#include "voyages/voyages.h"

namespace halovarde::journal {

// The live events of the voyage in journal order (event_rules.h, JournalBefore).
std::vector<db::Row> OrderedEvents(db::Connection& conn, const std::string& org, const std::string& voyage_id);

// A planned lock with its reference lock (when known) and when the journal passed it.
struct LockState {
  voyages::PlannedLockView planned;
  const reference::Lock* reference = nullptr;  // owned by the network the caller holds
  std::optional<std::string> passed_at;
  // In the events' id space: the reference lock's id, else one that no event names.
  std::string Id() const { return reference ? reference->id : "planned-lock:" + planned.id; }
};
// The voyage's planned locks in route order, passed by its lock events (progress.h, PassedAt).
std::vector<LockState> LockStates(db::Connection& conn, const std::string& org, const reference::Network& net,
                                  const std::string& voyage_id);

// The origin of the client pages a mailed tracking link opens: the configured public address,
// else the service's own listening address; no trailing slash.
std::string TrackingOrigin(const Settings& settings);

// The name the journal shows for its author: first and last name, else the e-mail, else "".
std::string AuthorName(db::Connection& conn, const std::string& user_id, const std::string& fallback);

// The voyages' start and end written into the journal.
class VoyageJournalPort : public voyages::VoyageJournal {
 public:
  // `providers` (the App's) says whom to tell of a voyage's end.
  explicit VoyageJournalPort(JournalProviders& providers) : providers_(providers) {}
  void RecordPhase(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                   const PhaseEvent& event) override;
  std::vector<std::string> EventTypes(db::Connection& conn, const std::string& org,
                                      const std::string& voyage_id) override;

 private:
  JournalProviders& providers_;
};

}  // namespace halovarde::journal
