// What the service keeps of a boat's fixes and what it reads from them, without HTTP or SQL:
// which fixes are plausible, the current speed, the trace's segments, the stops and the
// statistics of a voyage's track.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"

namespace halovarde::positions {

struct Fix {
  double latitude = 0, longitude = 0;
  SystemTime at{};
  std::optional<double> sog_knots, cog_deg, heading_deg;
};

enum class FixVerdict {
  kAccepted,
  kOutOfRange,       // latitude beyond ±90, longitude beyond ±180, or not a number
  kNullIsland,       // 0/0: a receiver without a fix
  kFuture,           // later than now (beyond a small clock allowance)
  kDuplicate,        // not later than the fix before it
  kImpossibleSpeed,  // the reported speed, or the jump from the fix before, is beyond a boat's
};

// Fixes later than now by more than this are refused (receivers' clocks drift a little).
inline constexpr std::int64_t kFutureAllowanceMs = 120'000;
// The fastest a boat of the fleet goes, with room for a river's current (knots).
inline constexpr double kMaxSpeedKnots = 25.0;
// Jumps shorter than this are receiver jitter, whatever the time between the fixes.
inline constexpr double kJitterM = 150.0;

// The verdict on `fix` given the last accepted fix of the same source.
FixVerdict CheckFix(const Fix& fix, const std::optional<Fix>& previous, SystemTime now);
const char* VerdictName(FixVerdict v);

// The source's speed over ground smoothed over the window ending at the latest fix: the mean of
// the reported speeds of the fixes within `window_ms` of it. Nothing when none reports one.
std::optional<double> SmoothedSpeed(const std::vector<Fix>& fixes, std::int64_t window_ms = 60'000);

// Great-circle distance in metres.
double DistanceM(const Fix& a, const Fix& b);

// The track split where the boat was not followed: a gap of more than `gap_ms` between two fixes
// starts a new segment. With `compact`, a fix closer than `min_step_m` to the last one kept is
// left out (the last fix of a segment always stays).
std::vector<std::vector<Fix>> Segments(const std::vector<Fix>& fixes, bool compact, std::int64_t gap_ms = 15 * 60'000,
                                       double min_step_m = 25.0);

struct Stop {
  double latitude = 0, longitude = 0;  // the mean position
  SystemTime from{}, to{};
  double minutes = 0;
};

// Stretches of at least `min_minutes` during which every fix stayed within `radius_m` of the
// stretch's first fix.
std::vector<Stop> Stops(const std::vector<Fix>& fixes, double radius_m = 100.0, double min_minutes = 10.0);

struct TrackStatistics {
  std::int64_t point_count = 0;
  double distance_km = 0;  // along the legs under way
  std::optional<double> avg_speed_kmh, max_speed_kmh;
  double moving_minutes = 0, stopped_minutes = 0;
};

// A leg is under way when its fixes report a speed over ground of 0.5 kn or more (without a
// reported speed: when it covers 1 km/h or more); only legs under way count as distance, so a
// moored receiver's wander adds nothing. Legs across a gap of more than 15 minutes count neither
// as moving nor stopped. The average is over the legs under way; the maximum is the fastest
// stretch under way of at least a minute (shorter ones magnify the receiver's jitter).
TrackStatistics Statistics(const std::vector<Fix>& fixes);

}  // namespace halovarde::positions
