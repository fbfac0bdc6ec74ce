/*
 * Converts between points in time and the ISO texts the service stores. Times are kept to the
 * millisecond, so a value written by FormatIso() reads back through ParseIso() unchanged. Parsing
 * is strict: a text that does not fit as a whole gives nothing, and an offset is converted to UTC
 * at the end.
 */
#include "core/clock.h"

#include <charconv>
#include <cstdio>

namespace halovarde {
using namespace std::chrono;

std::string FormatIso(SystemTime t) {
  // `floor` rounds down before 1970 too, so the time of day is never negative: one millisecond
  // before the epoch is 1969-12-31T23:59:59.999Z.
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss hms{t - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), long(hms.hours().count()),
                long(hms.minutes().count()), long(hms.seconds().count()),
                long(hms.subseconds().count()));
  return buf;
}

SystemTime Now() { return time_point_cast<milliseconds>(system_clock::now()); }

std::string NowIso() { return FormatIso(Now()); }

namespace {
// Reads exactly `len` digits, with no sign or blank allowed. Returns false, leaving `out` alone,
// when the text is too short; callers rely on this check before they index further.
bool ReadInt(std::string_view s, std::size_t pos, std::size_t len, int& out) {
  if (pos + len > s.size()) return false;
  for (std::size_t i = pos; i < pos + len; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  std::from_chars(s.data() + pos, s.data() + pos + len, out);
  return true;
}
}  // namespace

std::optional<SystemTime> ParseIso(std::string_view s) {
  int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
  // The length is tested before `s[4]` and `s[7]` are read; the order of these conditions matters.
  if (!ReadInt(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !ReadInt(s, 5, 2, mo) || s[7] != '-' ||
      !ReadInt(s, 8, 2, d))
    return std::nullopt;
  year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  // Refuses days that do not exist, such as 30 February.
  if (!ymd.ok()) return std::nullopt;
  std::size_t pos = 10;
  int offset_min = 0;
  if (pos < s.size()) {
    if (s[pos] != 'T' && s[pos] != ' ') return std::nullopt;
    // Hours and minutes are the least a time may have: the separator and "HH:MM" take six
    // characters.
    if (!ReadInt(s, pos + 1, 2, h) || s.size() < pos + 6 || s[pos + 3] != ':' ||
        !ReadInt(s, pos + 4, 2, mi))
      return std::nullopt;
    pos += 6;
    if (pos < s.size() && s[pos] == ':') {
      if (!ReadInt(s, pos + 1, 2, sec)) return std::nullopt;
      pos += 3;
      if (pos < s.size() && s[pos] == '.') {
        std::size_t start = ++pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        if (pos == start) return std::nullopt;
        // Keeps three digits and pads with zeros: ".5" is 500 ms, and ".123456" is cut to 123 ms.
        std::string frac(s.substr(start, std::min<std::size_t>(3, pos - start)));
        frac.resize(3, '0');
        ms = std::stoi(frac);
      }
    }
    // Second 60 is let through for leap seconds; the sum below carries it into the next minute.
    if (h > 23 || mi > 59 || sec > 60) return std::nullopt;
    if (pos >= s.size()) return std::nullopt;  // a time needs its zone
    // "Z" is an offset of zero, so there is nothing to do, but it must be the last character.
    if (s[pos] == 'Z' && pos + 1 == s.size()) {
    } else if ((s[pos] == '+' || s[pos] == '-') && s.size() == pos + 6 && s[pos + 3] == ':') {
      int oh, om;
      if (!ReadInt(s, pos + 1, 2, oh) || !ReadInt(s, pos + 4, 2, om)) return std::nullopt;
      // "+02:00" gives 120 and "-01:30" gives -90.
      offset_min = (oh * 60 + om) * (s[pos] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  // Local time minus its offset is UTC: 10:30 at +02:00 becomes 08:30.
  auto t = sys_days{ymd} + hours{h} + minutes{mi} + seconds{sec} + milliseconds{ms} -
           minutes{offset_min};
  return time_point_cast<milliseconds>(t);
}

}  // namespace halovarde
