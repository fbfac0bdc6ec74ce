// The position sources of a boat and how the current position is chosen among them, without
// HTTP or SQL.
//
// Sources by priority (1 best): "nmea_wifi" (the on-board transponder and GPS through the relay),
// "aisstream" (a public AIS feed), "tablet_gps", "lock_passage" (the last lock the journal passed),
// "planned_route" (an estimate along the planned route). The current position is the best source
// whose latest fix is fresh, else the latest fix of any source.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "positions/track.h"

namespace halovarde::positions {

inline constexpr const char* kSourceNmea = "nmea_wifi";
inline constexpr const char* kSourceFeed = "aisstream";
inline constexpr const char* kSourceTablet = "tablet_gps";
inline constexpr const char* kSourceLock = "lock_passage";
inline constexpr const char* kSourcePlanned = "planned_route";

// 1–5 for the sources above; 0 for an unknown name.
int SourcePriority(std::string_view source);
// The sources that record fixes (the others are derived when read), best first.
const std::vector<std::string>& RecordedSources();

// A fix is fresh for this long; an older current position is `stale`.
inline constexpr std::int64_t kFreshSeconds = 300;

struct StoredFix {
  Fix fix;
  std::string source;
  std::optional<int> navigation_status;
  std::optional<double> accuracy_m;
  std::optional<std::string> voyage_id;
};

// The current position among each source's latest fix (any order): the best-priority fresh one,
// else the latest. Nothing for an empty list.
std::optional<StoredFix> ChooseCurrent(const std::vector<StoredFix>& latest_by_source, SystemTime now);

struct AisWarning {
  std::string code;  // "transponder_status_stale", "long_silence"
  std::optional<double> speed_kmh;
  std::optional<std::int64_t> silence_seconds;
};

// The transponder reports "moored" (5) or "at anchor" (1) while the boat moves faster than this.
inline constexpr double kMovingKnots = 1.5;
// The transponder said nothing for this long while the boat was followed through it.
inline constexpr std::int64_t kLongSilenceSeconds = 15 * 60;

// What looks wrong with the boat's own transponder: its last navigational status against the
// smoothed speed, and the time since its last message (nothing when it never sent one).
std::vector<AisWarning> AisWarnings(std::optional<int> navigation_status, std::optional<double> speed_knots,
                                    std::optional<SystemTime> last_message_at, SystemTime now);

}  // namespace halovarde::positions
