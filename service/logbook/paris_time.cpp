/*
 * Converts between UTC instants and local calendar days with its own clock-change rule, needing no
 * time zone database. Dates travel as "YYYY-MM-DD" text. ReadDate is the gate: Ymd, behind the
 * other date functions, does no checking of its own, and std::stoi throws on text that is not a
 * number.
 */
#include "logbook/paris_time.h"

#include <algorithm>
#include <chrono>

namespace halovarde::logbook {
namespace {
using namespace std::chrono;

sys_seconds LastSundayAtOne(year y, month m) { return sys_days(year_month_weekday_last(y, m, weekday_last(Sunday))) + hours(1); }

minutes OffsetAt(SystemTime utc) {
  // The UTC year is enough here, as both changes fall far from New Year.
  const year y = year_month_day(floor<days>(utc)).year();
  return minutes(utc >= LastSundayAtOne(y, March) && utc < LastSundayAtOne(y, October) ? 120 : 60);
}

year_month_day Ymd(const std::string& date) {
  return year(std::stoi(date.substr(0, 4))) / month(std::stoi(date.substr(5, 2))) / day(std::stoi(date.substr(8, 2)));
}

std::string Format(year_month_day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace

std::optional<std::string> ReadDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  std::string date(text);
  // `ok` refuses well-formed dates that do not exist, such as "2026-02-30".
  if (!Ymd(date).ok()) return std::nullopt;
  return date;
}

std::string ParisDate(SystemTime t) { return Format(year_month_day(floor<days>(t + OffsetAt(t)))); }

SystemTime ParisDayStart(const std::string& date) {
  // Reads the date's midnight as if it were UTC, then takes off the offset in force at 22:00 UTC
  // the evening before. 2026-03-29 starts at 23:00 UTC on the 28th and 2026-03-30 at 22:00 UTC on
  // the 29th, so the 29th lasts 23 hours.
  const SystemTime local_midnight{duration_cast<milliseconds>(sys_days(Ymd(date)).time_since_epoch())};
  // Midnight is never inside a change of the clocks (they change at 02:00 or 03:00 local time).
  return local_midnight - OffsetAt(local_midnight - hours(2));
}

std::string NextDate(const std::string& date) { return Format(year_month_day(sys_days(Ymd(date)) + days(1))); }
std::string PreviousDate(const std::string& date) { return Format(year_month_day(sys_days(Ymd(date)) - days(1))); }

DayWindow WindowOf(const std::string& date) { return {date, ParisDayStart(date), ParisDayStart(NextDate(date))}; }

int MinuteOfDay(const DayWindow& day, SystemTime t) {
  if (t <= day.start) return 0;
  if (t >= day.end) return 1440;
  return std::min(1440, static_cast<int>(duration_cast<minutes>(t - day.start).count()));
}

}  // namespace halovarde::logbook
