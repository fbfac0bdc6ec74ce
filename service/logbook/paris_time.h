// The boats' calendar: days run from midnight to midnight in Central European time (one hour
// ahead of UTC, two from the last Sunday of March to the last Sunday of October, 01:00 UTC), the
// time of the logbook's days and of the crew's working days.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace halovarde::logbook {

// "YYYY-MM-DD" of a real calendar day; nothing for anything else.
std::optional<std::string> ReadDate(std::string_view text);
// The local calendar day of an instant, "YYYY-MM-DD".
std::string ParisDate(SystemTime t);
// The instant the local day `date` ("YYYY-MM-DD", already read) begins.
SystemTime ParisDayStart(const std::string& date);
// The day after / before `date`.
std::string NextDate(const std::string& date);
std::string PreviousDate(const std::string& date);

// A local day as an interval of instants, [start, end): 23, 24 or 25 hours long.
struct DayWindow {
  std::string date;
  SystemTime start, end;
};
DayWindow WindowOf(const std::string& date);

// Minutes from the day's local midnight to `t`, clamped to 0..1440 (on the days the clocks
// change the day still counts 1440 minutes: its last hour is folded or stretched at the end).
int MinuteOfDay(const DayWindow& day, SystemTime t);

}  // namespace halovarde::logbook
