// What a boat did when, read from its voyages' journals and its crew sessions, as spans of
// instants; and those spans cut into one local day's minute ranges.
#pragma once
#include <string>
#include <vector>

#include "core/clock.h"
#include "logbook/day_rules.h"
#include "logbook/paris_time.h"

namespace halovarde::logbook {

struct Span {
  SystemTime from, to;
};

struct TimedEvent {
  std::string type;
  SystemTime at;
};

// Navigation (locks included) and loading or unloading of one voyage, from its events in journal
// order: moving from "voyage_start", "mooring_end", a lock event or "pause_end" until "mooring",
// "night_stop", "arrival", "pause_start" or "voyage_end"; loading from "loading_start" to
// "loading_end", unloading likewise. A span still open at the last event runs to `until`.
struct VoyageActivity {
  std::vector<Span> navigation, cargo;
};
VoyageActivity ActivityOf(const std::vector<TimedEvent>& events, SystemTime until);

// The spans' parts inside the day, as merged minute ranges.
std::vector<Range> RangesWithin(const DayWindow& day, const std::vector<Span>& spans);

// `spans` minus `removed` (a member's presence minus the pauses).
std::vector<Span> SpansMinus(const std::vector<Span>& spans, const std::vector<Span>& removed);

// Whether the span has a part inside the day.
bool Touches(const Span& span, const DayWindow& day);

// The local dates a span touches, in order.
std::vector<std::string> DatesOf(const Span& span);

}  // namespace halovarde::logbook
