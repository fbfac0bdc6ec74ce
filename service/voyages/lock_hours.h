// A reference lock's opening hours on one day, read from its pattern.
#pragma once
#include <boost/json/object.hpp>

#include <optional>
#include <string>

#include "core/clock.h"

namespace halovarde::voyages {

// Opening hours on the (UTC) day of `when` from a lock's pattern ("24/7", "Mo-Sa 07:00-18:00",
// rules joined by ";"): {is_24h, closed, open_from, open_to, windows: [{start, end, status}]};
// nothing for an empty or unreadable pattern.
std::optional<boost::json::object> LockHoursOnDay(const std::string& pattern, SystemTime when);

}  // namespace halovarde::voyages
