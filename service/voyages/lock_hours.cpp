#include "voyages/lock_hours.h"

#include <boost/json.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

namespace halovarde::voyages {
namespace json = boost::json;

namespace {

// Monday 0 … Sunday 6 of a UTC instant.
int Weekday(SystemTime t) {
  auto days = std::chrono::floor<std::chrono::days>(t).time_since_epoch().count();
  return static_cast<int>(((days + 3) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
}

// The days of "Mo-Sa", "Mo,We,Fr" or "Su" as a mask; 0 when unreadable.
unsigned DayMask(std::string_view days) {
  static const std::vector<std::string_view> kDays = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
  auto index = [&](std::string_view d) {
    auto it = std::find(kDays.begin(), kDays.end(), d);
    return it == kDays.end() ? -1 : static_cast<int>(it - kDays.begin());
  };
  unsigned mask = 0;
  while (!days.empty()) {
    auto comma = days.find(',');
    auto part = days.substr(0, comma);
    days = comma == std::string_view::npos ? std::string_view() : days.substr(comma + 1);
    auto dash = part.find('-');
    int from = index(part.substr(0, dash)), to = dash == std::string_view::npos ? from : index(part.substr(dash + 1));
    if (from < 0 || to < 0) return 0;
    for (int d = from;; d = (d + 1) % 7) {
      mask |= 1u << d;
      if (d == to) break;
    }
  }
  return mask;
}

}  // namespace

std::optional<json::object> LockHoursOnDay(const std::string& pattern, SystemTime when) {
  if (pattern.empty()) return std::nullopt;
  json::object hours{{"is_24h", false}, {"closed", false}, {"open_from", nullptr}, {"open_to", nullptr},
                     {"windows", json::array()}};
  if (pattern == "24/7") {
    hours["is_24h"] = true;
    return hours;
  }
  int day = Weekday(when);
  bool readable = false;
  std::string_view rules = pattern;
  while (!rules.empty()) {
    auto semi = rules.find(';');
    std::string_view rule = rules.substr(0, semi);
    rules = semi == std::string_view::npos ? std::string_view() : rules.substr(semi + 1);
    while (!rule.empty() && rule.front() == ' ') rule.remove_prefix(1);
    auto space = rule.find(' ');
    if (space == std::string_view::npos) continue;
    unsigned mask = DayMask(rule.substr(0, space));
    std::string_view range = rule.substr(space + 1);
    auto dash = range.find('-');
    if (!mask || dash == std::string_view::npos) continue;
    readable = true;
    if (!(mask & (1u << day))) continue;
    std::string from(range.substr(0, dash)), to(range.substr(dash + 1));
    hours["windows"].as_array().push_back({{"start", from}, {"end", to}, {"status", "navigation"}});
    if (hours["open_from"].is_null()) hours["open_from"] = from;
    hours["open_to"] = to;
  }
  if (!readable) return std::nullopt;
  hours["closed"] = hours["windows"].as_array().empty();
  return hours;
}

}  // namespace halovarde::voyages
