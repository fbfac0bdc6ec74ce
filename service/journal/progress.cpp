/*
 * Works out the passed locks and the speeds from the values given, with no state kept between
 * calls. PassedAt lets each event fill at most one slot, so the order of both lists decides the
 * result.
 */
#include "journal/progress.h"

#include <algorithm>

#include "reference/text.h"

namespace halovarde::journal {

std::string EventLockName(const LockEventKey& event) {
  if (!event.lock_name.empty()) return event.lock_name;
  const std::string dash = " — ";
  auto cut = event.description.find(dash);
  return cut == std::string::npos ? event.description : event.description.substr(0, cut);
}

std::vector<std::optional<std::string>> PassedAt(const std::vector<PlannedLockKey>& planned,
                                                 const std::vector<LockEventKey>& events) {
  std::vector<std::optional<std::string>> out(planned.size());
  for (const auto& e : events) {
    if (e.type != "lock_in" && e.type != "lock_passage") continue;
    std::string name = reference::FoldForSearch(EventLockName(e));
    for (std::size_t i = 0; i < planned.size(); ++i) {
      if (out[i]) continue;
      const auto& p = planned[i];
      // When both sides have an id, differing ids are final and equal names don't rescue the
      // match.
      bool same = !e.lock_id.empty() && !p.reference_id.empty() ? e.lock_id == p.reference_id
                                                                 : !name.empty() && name == reference::FoldForSearch(p.name);
      if (same) {
        out[i] = e.event_at;
        break;
      }
    }
  }
  return out;
}

Speeds TrackSpeeds(const std::vector<TrackLeg>& legs) {
  Speeds s;
  double moving_km = 0, moving_hours = 0;
  for (const auto& leg : legs) {
    s.navigated_km += leg.km;
    // A leg without elapsed time has no speed to divide out, but its distance stays in
    // navigated_km.
    if (leg.hours <= 0) continue;
    double kmh = leg.km / leg.hours;
    if (kmh < 1) continue;
    moving_km += leg.km;
    moving_hours += leg.hours;
    s.max_kmh = std::max(s.max_kmh.value_or(0), kmh);
  }
  // Legs of 10 km in 1 h and 10 km in 2 h give 20 / 3, about 6.7 km/h, not the mean of 10 and 5.
  if (moving_hours > 0) s.avg_kmh = moving_km / moving_hours;
  return s;
}

}  // namespace halovarde::journal
