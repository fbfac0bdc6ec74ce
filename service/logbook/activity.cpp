/*
 * Turns a voyage's events into navigation and cargo spans, and cuts spans by other spans or by
 * local days. ActivityOf walks the events once with an open start for moving, loading and
 * unloading, which Toggle sets and clears; the events must therefore come in time order.
 * RangesWithin then keeps the spans that touch a day and merges their minutes. No state outlives a
 * call.
 */
#include "logbook/activity.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace halovarde::logbook {
namespace {

bool Among(std::string_view type, std::initializer_list<std::string_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Opens a span at `at` (when none is open) or closes the open one.
void Toggle(std::vector<Span>& spans, std::optional<SystemTime>& open, bool start, SystemTime at) {
  // A second start keeps the first instant: voyage_start at 8:00, lock_in at 9:00 and mooring at
  // 10:00 give one span, 8:00 to 10:00.
  if (start && !open) open = at;
  if (!start && open) {
    // Empty or backward spans are dropped, but the open start is cleared all the same.
    if (at > *open) spans.push_back({*open, at});
    open.reset();
  }
}

}  // namespace

VoyageActivity ActivityOf(const std::vector<TimedEvent>& events, SystemTime until) {
  VoyageActivity out;
  std::optional<SystemTime> moving, loading, unloading;
  for (const auto& e : events) {
    if (Among(e.type, {"voyage_start", "mooring_end", "lock_in", "lock_out", "lock_passage", "pause_end"}))
      Toggle(out.navigation, moving, true, e.at);
    if (Among(e.type, {"mooring", "night_stop", "arrival", "pause_start", "voyage_end"}))
      Toggle(out.navigation, moving, false, e.at);
    if (e.type == "loading_start" || e.type == "loading_end")
      Toggle(out.cargo, loading, e.type == "loading_start", e.at);
    if (e.type == "unloading_start" || e.type == "unloading_end")
      Toggle(out.cargo, unloading, e.type == "unloading_start", e.at);
    // The voyage's end also closes cargo work whose own end was not logged; otherwise it would run
    // on to `until`.
    if (e.type == "voyage_end") {
      Toggle(out.cargo, loading, false, e.at);
      Toggle(out.cargo, unloading, false, e.at);
    }
  }
  Toggle(out.navigation, moving, false, until);
  Toggle(out.cargo, loading, false, until);
  Toggle(out.cargo, unloading, false, until);
  return out;
}

std::vector<Range> RangesWithin(const DayWindow& day, const std::vector<Span>& spans) {
  std::vector<Range> out;
  for (const auto& s : spans)
    if (Touches(s, day)) out.push_back({MinuteOfDay(day, s.from), MinuteOfDay(day, s.to)});
  return Merge(std::move(out));
}

std::vector<Span> SpansMinus(const std::vector<Span>& spans, const std::vector<Span>& removed) {
  std::vector<Span> out = spans;
  for (const auto& r : removed) {
    std::vector<Span> next;
    for (const auto& s : out) {
      // Spans that merely meet at an instant don't overlap.
      if (r.to <= s.from || r.from >= s.to) {
        next.push_back(s);
        continue;
      }
      // Up to two pieces remain: 8:00-18:00 minus 12:00-13:00 leaves 8:00-12:00 and 13:00-18:00. A
      // span wholly covered leaves nothing.
      if (r.from > s.from) next.push_back({s.from, r.from});
      if (r.to < s.to) next.push_back({r.to, s.to});
    }
    out = std::move(next);
  }
  return out;
}

// Both comparisons are strict, so a span ending exactly at midnight doesn't touch the day that
// begins then.
bool Touches(const Span& span, const DayWindow& day) { return span.from < day.end && span.to > day.start; }

std::vector<std::string> DatesOf(const Span& span) {
  std::vector<std::string> out;
  std::string date = ParisDate(span.from);
  // Caps the walk at 400 dates, whatever the span's length.
  for (int guard = 0; guard < 400; ++guard) {
    auto w = WindowOf(date);
    if (w.start >= span.to && !out.empty()) break;
    out.push_back(date);
    if (w.end >= span.to) break;
    date = NextDate(date);
  }
  return out;
}

}  // namespace halovarde::logbook
