// Time as the service stores it: UTC ISO-8601 texts with milliseconds ("2026-05-01T08:30:00.000Z").
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace halovarde {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;

std::string FormatIso(SystemTime t);
// The current time, to the millisecond; NowIso() is its text.
SystemTime Now();
std::string NowIso();
// Accepts "YYYY-MM-DDTHH:MM[:SS[.fff]]" followed by "Z", "+HH:MM" or "-HH:MM" (and a date alone,
// as midnight UTC). Returns nothing for anything else.
std::optional<SystemTime> ParseIso(std::string_view text);

}  // namespace halovarde
