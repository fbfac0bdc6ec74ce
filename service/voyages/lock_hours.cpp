/*
 * Reads the opening patterns of locks to tell their hours on a given day and the earliest moment a
 * boat may pass. Apart from early answers for the simplest patterns, both public functions turn
 * the UTC instant into local time, take its weekday and ask WindowsOn for that day's windows.
 * EarliestPassage then compares minutes since midnight and converts the opening it finds back to
 * UTC. Unreadable and closed stay distinct: WindowsOn returns nothing for the first and an empty
 * list for the second.
 */
#include "voyages/lock_hours.h"

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

namespace halovarde::voyages {
namespace json = boost::json;

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Wall-clock time of the locks (as a time point whose "UTC" reading is the local reading).
using LocalTime = SystemTime;

// 01:00 UTC on the last Sunday of `month` of `year`.
std::chrono::sys_seconds LastSundayAtOne(std::chrono::year year, std::chrono::month month) {
  using namespace std::chrono;
  // The change falls at 01:00 UTC on both Sundays, so LocalOffset can compare UTC instants
  // directly.
  return sys_days(year_month_weekday_last(year, month, weekday_last(Sunday))) + hours(1);
}

// The locks' offset from UTC at a UTC instant.
std::chrono::minutes LocalOffset(SystemTime utc) {
  using namespace std::chrono;
  const year y = year_month_day(floor<days>(utc)).year();
  const bool summer = utc >= LastSundayAtOne(y, March) && utc < LastSundayAtOne(y, October);
  return minutes(summer ? 120 : 60);
}

LocalTime ToLocal(SystemTime utc) { return utc + LocalOffset(utc); }

SystemTime FromLocal(LocalTime local) {
  // The offset depends on the UTC instant being sought, so a first guess picks the offset for the
  // final subtraction. On the October Sunday, 02:30 happens twice: 01:30 UTC is tried, gives one
  // hour, and the later of the two instants is returned. On the March Sunday, 02:30 does not exist
  // and becomes 01:30 UTC, which reads 03:30 locally.
  SystemTime guess = local - LocalOffset(local - std::chrono::minutes(60));
  return local - LocalOffset(guess);
}

// Monday 0 … Sunday 6 of a (local) time.
int Weekday(LocalTime t) {
  auto days = std::chrono::floor<std::chrono::days>(t).time_since_epoch().count();
  // The second modulo keeps days before 1970 within 0 to 6: day -4 gives -1, then 6, a Sunday.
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
    // Walks forward with a wrap, so "Sa-Mo" sets bits 5, 6 and 0, while "Mo-Sa" sets bits 0 to 5,
    // a mask of 63. A single day has `from` equal to `to` and ends after one turn.
    for (int d = from;; d = (d + 1) % 7) {
      mask |= 1u << d;
      if (d == to) break;
    }
  }
  return mask;
}

// Minutes since midnight of "HH:MM", or -1.
int ClockMinutes(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return -1;
  // The -100 of a non-digit outweighs what the other digit can add, so the sum is negative and the
  // range check below rejects it.
  auto digit = [&](int i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -100; };
  int h = digit(0) * 10 + digit(1), m = digit(3) * 10 + digit(4);
  // Hour 24 is accepted so that a window can end at "24:00", which is 1440.
  return h < 0 || h > 24 || m < 0 || m > 59 ? -1 : h * 60 + m;
}

struct Window {
  std::string from, to;
};

// The windows of `weekday` in pattern order; nothing when no rule of the pattern is readable.
std::optional<std::vector<Window>> WindowsOn(const std::string& pattern, int weekday) {
  if (pattern == "24/7") return std::vector<Window>{{"00:00", "24:00"}};
  std::vector<Window> windows;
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
    // Set before the weekday test: a pattern with rules for other days only is readable and means
    // closed today, not unknown.
    readable = true;
    if (mask & (1u << weekday)) windows.push_back({std::string(range.substr(0, dash)), std::string(range.substr(dash + 1))});
  }
  if (!readable) return std::nullopt;
  return windows;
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
  auto windows = WindowsOn(pattern, Weekday(ToLocal(when)));
  if (!windows) return std::nullopt;
  for (const auto& w : *windows) {
    hours["windows"].as_array().push_back({{"start", w.from}, {"end", w.to}, {"status", "navigation"}});
    // Keeps the first window's start and the last one's end, in pattern order. "Mo-Sa
    // 07:00-12:00;Mo-Sa 13:00-18:00" on a Tuesday gives 07:00 and 18:00, and the midday break
    // shows in `windows` alone.
    if (hours["open_from"].is_null()) hours["open_from"] = w.from;
    hours["open_to"] = w.to;
  }
  hours["closed"] = windows->empty();
  return hours;
}

SystemTime EarliestPassage(const std::string& pattern, SystemTime arrival) {
  if (pattern.empty()) return arrival;
  const LocalTime local = ToLocal(arrival);
  const auto midnight = std::chrono::floor<std::chrono::days>(local);
  const auto now = std::chrono::duration_cast<std::chrono::minutes>(local - midnight).count();
  // Day 7 is the same weekday again, needed when the week's only opening is already past. For "Mo
  // 07:00-18:00" and an arrival on Monday at 19:00, days 0 to 6 give nothing and day 7 gives the
  // next Monday at 07:00.
  for (int day = 0; day <= 7; ++day) {
    auto windows = WindowsOn(pattern, (Weekday(local) + day) % 7);
    if (!windows) return arrival;
    std::optional<int> opening;  // minutes after that day's midnight
    for (const auto& w : *windows) {
      int from = ClockMinutes(w.from), to = ClockMinutes(w.to);
      if (from < 0 || to < 0) continue;
      if (to <= from) to += kMinutesPerDay;  // a window across midnight
      // The arrival counted from the midnight of the day under test, so it is negative for later
      // days: 19:00 is 1140 on day 0 and -300 on day 1.
      const int since = static_cast<int>(now) - day * kMinutesPerDay;
      // The closing minute is already outside: at 18:00 a window ending at 18:00 no longer lets
      // the boat in.
      if (since >= from && since < to) return arrival;
      // Takes the earliest opening still ahead, whatever the order of the rules in the pattern.
      if (from > since && (!opening || from < *opening)) opening = from;
    }
    if (opening) return FromLocal(midnight + std::chrono::days(day) + std::chrono::minutes(*opening));
  }
  return arrival;
}

}  // namespace halovarde::voyages
