// The logbook's rules without HTTP or SQL: minute ranges within a day, the operating modes and the
// checks of a day against its mode (violations, in French), and the fingerprint a signature keeps.
#pragma once
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::logbook {

// Minutes from the day's midnight, 0 ≤ from < to ≤ 1440.
struct Range {
  int from = 0, to = 0;
  bool operator==(const Range&) const = default;
};

// Sorted by start, overlapping and touching ranges joined, empty ones dropped.
std::vector<Range> Merge(std::vector<Range> ranges);
int TotalMinutes(const std::vector<Range>& ranges);  // of the merged ranges
// What the ranges leave of the day [0, 1440].
std::vector<Range> Complement(const std::vector<Range>& ranges);
// The minutes both sets of ranges cover.
int OverlapMinutes(const std::vector<Range>& a, const std::vector<Range>& b);
// `ranges` minus `removed`.
std::vector<Range> Subtract(const std::vector<Range>& ranges, const std::vector<Range>& removed);

// Why written work periods are refused ("" when they are fine): at most 8, within 0..1440,
// each ending after it starts, none overlapping another.
std::string WorkPeriodsRefusal(const std::vector<Range>& periods);

struct OperatingMode {
  std::string code, label, description;
  int max_navigation_minutes = 0;
};
const std::vector<OperatingMode>& OperatingModes();
const OperatingMode* FindMode(std::string_view code);

// A crew line as the checks see it. Lines without work periods (present, hours unknown) are not
// checked for rest.
struct CrewRest {
  std::string name;
  std::vector<Range> work;  // merged
  // The member's rest on the day before, when the logbook has it (mode B counts 48 hours).
  std::optional<int> previous_day_rest_minutes;
};

// The day's breaches of its mode: mode missing, navigation above the mode's maximum, a member's
// rest short of the mode's rule. One message each, in French.
std::vector<std::string> Violations(const std::optional<std::string>& mode, int navigation_minutes,
                                    const std::vector<CrewRest>& crew);

// "8h05" for 485 minutes.
std::string FormatDuration(int minutes);

// The SHA-256 (hex) of the canonical text of a day: the object's members in the order given,
// serialised without spaces. The caller builds the object from the stored day and its crew, in a
// fixed order, so the same content always gives the same fingerprint.
std::string ContentFingerprint(const boost::json::object& canonical);

}  // namespace halovarde::logbook
