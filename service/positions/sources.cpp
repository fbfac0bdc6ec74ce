/*
 * Ranks position sources, picks a boat's current fix from the latest of each, and derives
 * transponder warnings. The caller passes in the time, so the results depend on the arguments
 * alone. ChooseCurrent and AisWarnings both measure age through AgeSeconds.
 */
#include "positions/sources.h"

#include <chrono>

namespace halovarde::positions {

namespace {

// Part seconds are dropped, so a fix 300.9 seconds old still counts as 300 and fresh. A time ahead
// of now gives a negative age, which is fresh too.
std::int64_t AgeSeconds(SystemTime at, SystemTime now) {
  return std::chrono::duration_cast<std::chrono::seconds>(now - at).count();
}

}  // namespace

int SourcePriority(std::string_view source) {
  // The array order is the ranking; the loop bound must follow its length.
  static constexpr std::string_view kOrder[] = {kSourceNmea, kSourceFeed, kSourceTablet, kSourceLock, kSourcePlanned};
  for (int i = 0; i < 5; ++i)
    if (kOrder[i] == source) return i + 1;
  return 0;
}

const std::vector<std::string>& RecordedSources() {
  static const std::vector<std::string> kSources = {kSourceNmea, kSourceFeed, kSourceTablet};
  return kSources;
}

std::optional<StoredFix> ChooseCurrent(const std::vector<StoredFix>& latest_by_source, SystemTime now) {
  const StoredFix* best_fresh = nullptr;
  const StoredFix* latest = nullptr;
  // One pass keeps two candidates. With "nmea_wifi" 200 seconds old and "tablet_gps" 10, the first
  // wins; at 400 seconds it is no longer fresh and the tablet wins.
  for (const auto& f : latest_by_source) {
    if (!latest || f.fix.at > latest->fix.at) latest = &f;
    if (AgeSeconds(f.fix.at, now) > kFreshSeconds) continue;
    if (!best_fresh || SourcePriority(f.source) < SourcePriority(best_fresh->source)) best_fresh = &f;
  }
  if (best_fresh) return *best_fresh;
  if (latest) return *latest;
  return std::nullopt;
}

std::vector<AisWarning> AisWarnings(std::optional<int> navigation_status, std::optional<double> speed_knots,
                                    std::optional<SystemTime> last_message_at, SystemTime now) {
  std::vector<AisWarning> out;
  // Two knots while "moored" are reported as 3.704 km/h.
  if (navigation_status && (*navigation_status == 1 || *navigation_status == 5) && speed_knots &&
      *speed_knots > kMovingKnots)
    out.push_back({"transponder_status_stale", *speed_knots * 1.852, std::nullopt});
  if (last_message_at) {
    auto silence = AgeSeconds(*last_message_at, now);
    if (silence > kLongSilenceSeconds) out.push_back({"long_silence", std::nullopt, silence});
  }
  return out;
}

}  // namespace halovarde::positions
