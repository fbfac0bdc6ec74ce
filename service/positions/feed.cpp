/*
 * A pass groups the boats by organisation and MMSI, asks the feed about one organisation at a time
 * and records the answers through the Tracker as fixes. Each organisation gets its own context and
 * transaction, and the events raised while recording are published once that transaction has
 * committed. The same pass is registered as the job's body.
 */
#include "positions/feed.h"

#include <map>

#include "fleet/fleet.h"

namespace halovarde::positions {

std::int64_t PollFeed(Tracker& tracker, Services& services) {
  auto feed = tracker.providers().feed;
  if (!feed) return 0;
  std::map<std::string, std::map<std::string, std::string>> boats;  // org → mmsi → boat
  {
    // The inner scope drops this handle before the feed is asked, so a slow answer does not hold
    // the connection.
    auto conn = services.database->Acquire();
    for (const auto& [org, boat] : fleet::BoatsWithMmsi(*conn)) boats[org][*boat.mmsi] = boat.id;
  }
  std::int64_t stored = 0;
  for (const auto& [org, by_mmsi] : boats) {
    std::vector<std::string> mmsis;
    for (const auto& [mmsi, boat] : by_mmsi) mmsis.push_back(mmsi);
    std::map<std::string, std::vector<StoredFix>> fixes;
    for (const auto& p : feed->Latest(mmsis))
      if (auto it = by_mmsi.find(p.mmsi); it != by_mmsi.end())
        fixes[it->second].push_back({{p.latitude, p.longitude, p.at, p.sog_knots, p.cog_deg, p.heading_deg},
                                     kSourceFeed,
                                     p.navigation_status,
                                     std::nullopt,
                                     std::nullopt});
    // No answer for this organisation's boats means no context and no transaction.
    if (fixes.empty()) continue;
    Context ctx(services, Principal{.user_id = kFeedJob, .organization_id = org});
    {
      db::Transaction tx(ctx.db(), true);
      for (auto& [boat, list] : fixes) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.fix.at < b.fix.at; });
        stored += tracker.Record(ctx, boat, std::move(list));
      }
      tx.Commit();
    }
    // Published after the commit, so listeners are not told of fixes that were rolled back.
    for (auto& e : ctx.TakePendingEvents()) services.hub.Publish(e);
  }
  return stored;
}

void RegisterFeedJob(jobs::JobRunner& runner, Tracker& tracker, Services& services) {
  jobs::JobKind kind;
  kind.kind = kFeedJob;
  // A failed pass is not tried again; the next scheduled run asks afresh.
  kind.max_attempts = 1;
  kind.run = [&tracker, &services](const jobs::Job&, db::Database&) { PollFeed(tracker, services); };
  runner.Register(std::move(kind));
  if (tracker.providers().feed) runner.Every(kFeedJob, kFeedJob, std::chrono::seconds(60));
}

}  // namespace halovarde::positions
