/*
 * Judges single fixes and derives speed, segments, stops and statistics from a list of them. The
 * functions hold no state: CheckFix compares a fix with the one accepted before it, and the others
 * walk a whole track. They compare neighbouring fixes by time, so a track has to be passed oldest
 * first. Distances all go through DistanceM, and a long silence between two fixes breaks a
 * segment, a stop or a leg.
 */
#include "positions/track.h"

#include <cmath>

#include "reference/geo.h"

namespace halovarde::positions {

namespace {

// Metres per second in one knot, 1852 / 3600.
constexpr double kKnotMs = 0.514444;
// Used by Stops and Statistics. Segments takes its gap as a parameter whose default in the header
// is the same 15 minutes, so change both together.
constexpr std::int64_t kGapMs = 15 * 60'000;

std::int64_t Ms(SystemTime t) { return t.time_since_epoch().count(); }

}  // namespace

double DistanceM(const Fix& a, const Fix& b) {
  // Longitude goes first here, the reverse of the order in Fix.
  return reference::HaversineM({a.longitude, a.latitude}, {b.longitude, b.latitude});
}

FixVerdict CheckFix(const Fix& fix, const std::optional<Fix>& previous, SystemTime now) {
  // The finite test is needed because NaN compares false with every limit and would pass the range
  // checks.
  if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude) || std::abs(fix.latitude) > 90 ||
      std::abs(fix.longitude) > 180)
    return FixVerdict::kOutOfRange;
  // Both must be near zero; a boat on the Greenwich meridian at 49° north is fine.
  if (std::abs(fix.latitude) < 1e-6 && std::abs(fix.longitude) < 1e-6) return FixVerdict::kNullIsland;
  if (Ms(fix.at) > Ms(now) + kFutureAllowanceMs) return FixVerdict::kFuture;
  if (fix.sog_knots && *fix.sog_knots > kMaxSpeedKnots) return FixVerdict::kImpossibleSpeed;
  if (!previous) return FixVerdict::kAccepted;
  auto dt_ms = Ms(fix.at) - Ms(previous->at);
  // Also keeps the division below away from a zero or negative time.
  if (dt_ms <= 0) return FixVerdict::kDuplicate;
  double d = DistanceM(fix, *previous);
  // 151 m in 10 s is 15.1 m/s, over the limit of 12.9, and is refused; 149 m passes in any time.
  if (d > kJitterM && d / (static_cast<double>(dt_ms) / 1000.0) > kMaxSpeedKnots * kKnotMs)
    return FixVerdict::kImpossibleSpeed;
  return FixVerdict::kAccepted;
}

const char* VerdictName(FixVerdict v) {
  // These names serve as keys of the refusal counts that the batch tests read, so renaming one
  // changes what callers look up.
  switch (v) {
    case FixVerdict::kAccepted: return "accepted";
    case FixVerdict::kOutOfRange: return "out_of_range";
    case FixVerdict::kNullIsland: return "null_position";
    case FixVerdict::kFuture: return "future_time";
    case FixVerdict::kDuplicate: return "duplicate";
    case FixVerdict::kImpossibleSpeed: return "impossible_speed";
  }
  return "";
}

std::optional<double> SmoothedSpeed(const std::vector<Fix>& fixes, std::int64_t window_ms) {
  if (fixes.empty()) return std::nullopt;
  auto end = Ms(fixes.back().at);
  double sum = 0;
  int n = 0;
  // Walks back from the latest fix and stops at the first one outside the window. A fix exactly
  // window_ms old still counts; one without a speed is skipped and does not lower the mean.
  for (auto it = fixes.rbegin(); it != fixes.rend() && end - Ms(it->at) <= window_ms; ++it)
    if (it->sog_knots) sum += *it->sog_knots, ++n;
  if (n == 0) return std::nullopt;
  return sum / n;
}

std::vector<std::vector<Fix>> Segments(const std::vector<Fix>& fixes, bool compact, std::int64_t gap_ms,
                                       double min_step_m) {
  std::vector<std::vector<Fix>> out;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const Fix& f = fixes[i];
    // The first fix finds out empty and opens a segment, so fixes[i - 1] is never read at i = 0.
    if (out.empty() || Ms(f.at) - Ms(fixes[i - 1].at) > gap_ms) {
      out.push_back({f});
      continue;
    }
    auto& segment = out.back();
    // Looks ahead for the end of the list or a gap, so that compacting cannot cut off where the
    // boat was last seen.
    bool last_of_segment = i + 1 == fixes.size() || Ms(fixes[i + 1].at) - Ms(f.at) > gap_ms;
    // Measured from the last fix kept, not from the one before, so slow movement adds up: with 11
    // m steps two are dropped and the third, at 33 m, stays.
    if (compact && !last_of_segment && DistanceM(segment.back(), f) < min_step_m) continue;
    segment.push_back(f);
  }
  return out;
}

std::vector<Stop> Stops(const std::vector<Fix>& fixes, double radius_m, double min_minutes) {
  std::vector<Stop> out;
  std::size_t i = 0;
  while (i < fixes.size()) {
    std::size_t j = i + 1;
    double lat = fixes[i].latitude, lon = fixes[i].longitude;
    // The radius is taken from the stretch's first fix, not from the running mean, so a slow drift
    // cannot drag the stop along.
    while (j < fixes.size() && DistanceM(fixes[i], fixes[j]) <= radius_m &&
           Ms(fixes[j].at) - Ms(fixes[j - 1].at) <= kGapMs) {
      lat += fixes[j].latitude;
      lon += fixes[j].longitude;
      ++j;
    }
    double minutes = static_cast<double>(Ms(fixes[j - 1].at) - Ms(fixes[i].at)) / 60'000.0;
    if (minutes >= min_minutes) {
      auto n = static_cast<double>(j - i);
      out.push_back({lat / n, lon / n, fixes[i].at, fixes[j - 1].at, minutes});
      // Continues behind the stop, so stops never share a fix.
      i = j;
    } else {
      // Moves on by one fix only, since a real stop may begin inside the stretch that was too
      // short.
      ++i;
    }
  }
  return out;
}

TrackStatistics Statistics(const std::vector<Fix>& fixes) {
  TrackStatistics s;
  s.point_count = static_cast<std::int64_t>(fixes.size());
  double moving_h = 0;
  // The distance under way up to each fix.
  std::vector<double> along(fixes.size(), 0.0);
  for (std::size_t i = 1; i < fixes.size(); ++i) {
    along[i] = along[i - 1];
    const Fix &a = fixes[i - 1], &b = fixes[i];
    double km = DistanceM(a, b) / 1000.0;
    double ms = static_cast<double>(Ms(b.at) - Ms(a.at));
    // Skipped legs add no time or distance, and h below is never zero.
    if (ms <= 0 || ms > kGapMs) continue;
    double h = ms / 3'600'000.0;
    // One end at 0.5 kn is enough, so casting off and mooring count as under way. If either speed
    // is missing, the distance covered decides.
    bool moving = a.sog_knots && b.sog_knots ? std::max(*a.sog_knots, *b.sog_knots) >= 0.5 : km / h >= 1.0;
    if (moving) {
      along[i] += km;
      s.distance_km += km;
      moving_h += h;
      s.moving_minutes += h * 60;
    } else {
      s.stopped_minutes += h * 60;
    }
  }
  if (moving_h > 0) s.avg_speed_kmh = s.distance_km / moving_h;
  // The fastest stretch of at least a minute: from each fix back to the latest fix a minute older.
  std::size_t k = 0;
  // k trails i and only moves forward, which keeps this a single pass. It stays at 0 until a fix a
  // minute older exists, and the length check skips those first rounds.
  for (std::size_t i = 1; i < fixes.size(); ++i) {
    while (k + 1 < i && Ms(fixes[i].at) - Ms(fixes[k + 1].at) >= 60'000) ++k;
    double ms = static_cast<double>(Ms(fixes[i].at) - Ms(fixes[k].at));
    if (ms < 60'000 || ms > kGapMs) continue;
    double kmh = (along[i] - along[k]) / (ms / 3'600'000.0);
    // Below 1 km/h nothing is recorded, so a track that stayed moored has no maximum at all.
    if (kmh >= 1.0 && (!s.max_speed_kmh || kmh > *s.max_speed_kmh)) s.max_speed_kmh = kmh;
  }
  return s;
}

}  // namespace halovarde::positions
