// A reference lock's opening hours, read from its pattern ("24/7", "Mo-Sa 07:00-18:00", rules
// joined by ";"). Days and times are the locks' local time: Central European, one hour ahead of
// UTC, two in summer (from the last Sunday of March to the last Sunday of October, 01:00 UTC).
#pragma once
#include <boost/json/object.hpp>

#include <optional>
#include <string>

#include "core/clock.h"

namespace halovarde::voyages {

// Opening hours on the (local) day of `when`: {is_24h, closed, open_from, open_to, windows: [{start,
// end, status}]}; nothing for an empty or unreadable pattern.
std::optional<boost::json::object> LockHoursOnDay(const std::string& pattern, SystemTime when);

// When a boat arriving at `arrival` may begin its passage: the arrival itself while the lock is
// open (or when its pattern is empty, unreadable or never open), else the next opening.
SystemTime EarliestPassage(const std::string& pattern, SystemTime arrival);

}  // namespace halovarde::voyages
