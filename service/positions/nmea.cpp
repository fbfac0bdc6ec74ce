/*
 * Turns one raw line into a Sentence and then, for a few sentence types, into navigation values of
 * the own boat. ParseLine checks and removes the TAG block, checks the sentence and splits it at
 * commas; ReadOwnFix hands the result to the reader for its type. The readers pick fields by
 * position and pass them to small converters that answer nullopt for text they can't use, so an
 * unreadable speed or course leaves a gap instead of failing the sentence. No state is kept
 * between calls.
 */
#include "positions/nmea.h"

#include <charconv>
#include <cmath>

namespace halovarde::positions {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Exactly two digits, in either case. The end pointer is compared too, because from_chars stops
// without an error at the first character it can't use: "4G" would otherwise pass as 4.
std::optional<std::uint8_t> HexByte(std::string_view s) {
  if (s.size() != 2) return std::nullopt;
  unsigned v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + 2, v, 16);
  if (ec != std::errc() || p != s.data() + 2) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

// "text*hh": the text when the checksum matches.
std::optional<std::string_view> Checked(std::string_view body, LineError& error) {
  // The last star counts, so an earlier one stays part of the checksummed text.
  auto star = body.rfind('*');
  if (star == std::string_view::npos) {
    error = LineError::kMalformed;
    return std::nullopt;
  }
  auto expected = HexByte(body.substr(star + 1));
  if (!expected) {
    error = LineError::kMalformed;
    return std::nullopt;
  }
  if (Checksum(body.substr(0, star)) != *expected) {
    error = LineError::kChecksum;
    return std::nullopt;
  }
  return body.substr(0, star);
}

std::optional<double> Number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars accepts "inf" and "nan" as doubles, hence the isfinite test; the pointer test
  // refuses trailing text such as "12.5x".
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> Integer(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The `c:` member of a TAG block ("c:1700000000,s:relay").
std::optional<std::int64_t> TagTime(std::string_view tag) {
  while (!tag.empty()) {
    auto comma = tag.find(',');
    auto item = tag.substr(0, comma);
    if (item.size() > 2 && item.substr(0, 2) == "c:") {
      // The first member with a value decides: when it is unreadable or negative, later ones are
      // not tried.
      auto v = Integer(item.substr(2));
      if (!v || *v < 0) return std::nullopt;
      // 1700000000 is below the limit, so it is taken as seconds and becomes 1700000000000.
      return *v > 100'000'000'000 ? *v : *v * 1000;
    }
    if (comma == std::string_view::npos) break;
    tag.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

// "hhmmss.sss" → milliseconds since midnight.
std::optional<std::int64_t> TimeOfDay(std::string_view s) {
  if (s.size() < 6) return std::nullopt;
  auto h = Integer(s.substr(0, 2)), m = Integer(s.substr(2, 2));
  auto sec = Number(s.substr(4));
  // Seconds may run up to just under 61 to admit a leap second, so 23:59:60 gives 86400000, one
  // past the last ordinary millisecond of a day.
  if (!h || !m || !sec || *h > 23 || *m > 59 || *sec < 0 || *sec >= 61) return std::nullopt;
  // "123519" gives 12 * 3600 + 35 * 60 + 19 = 45319 seconds, so 45319000.
  return (*h * 3600 + *m * 60) * 1000 + static_cast<std::int64_t>(std::llround(*sec * 1000));
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last and spares it a case of its own;
  // January and February belong to the year before. 1970-01-01 becomes year 1969: era 4, yoe 369,
  // doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "ddmmyy" → days since 1970 (years 00–79 are 2000–2079, 80–99 are 1980–1999).
std::optional<std::int64_t> Date(std::string_view s) {
  if (s.size() != 6) return std::nullopt;
  auto d = Integer(s.substr(0, 2)), m = Integer(s.substr(2, 2)), y = Integer(s.substr(4, 2));
  if (!d || !m || !y || *d < 1 || *d > 31 || *m < 1 || *m > 12) return std::nullopt;
  return DaysFromCivil(*y < 80 ? 2000 + *y : 1900 + *y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
}

// An index past the end reads as an empty field, so the readers need no count checks on short
// sentences. The view points into the Sentence, which must outlive it.
std::string_view Field(const Sentence& s, std::size_t i) {
  return i < s.fields.size() ? std::string_view(s.fields[i]) : "";
}

std::optional<double> Angle(std::string_view s) {
  auto v = Number(s);
  if (!v || *v < 0 || *v >= 360.0001) return std::nullopt;
  // Full circle is folded to 0, so callers get values from 0 up to but not including 360.
  return *v >= 360 ? 0.0 : *v;
}

std::optional<double> Speed(std::string_view s) {
  auto v = Number(s);
  if (!v || *v < 0) return std::nullopt;
  return v;
}

OwnFixPart Rmc(const Sentence& s) {
  OwnFixPart p;
  p.time_of_day_ms = TimeOfDay(Field(s, 0));
  p.date_days = Date(Field(s, 8));
  // Time and date are already set here, so a sentence without a valid position still gives the
  // clock. An empty status stops here like "V".
  if (Field(s, 1) != "A") return p;
  p.latitude = ReadCoordinate(Field(s, 2), Field(s, 3), true);
  p.longitude = ReadCoordinate(Field(s, 4), Field(s, 5), false);
  // Half a position is useless, so losing one coordinate drops both; speed and course are still
  // read.
  if (!p.latitude || !p.longitude) p.latitude.reset(), p.longitude.reset();
  p.sog_knots = Speed(Field(s, 6));
  p.cog_deg = Angle(Field(s, 7));
  return p;
}

OwnFixPart Gga(const Sentence& s) {
  OwnFixPart p;
  p.time_of_day_ms = TimeOfDay(Field(s, 0));
  auto quality = Integer(Field(s, 5));
  // A missing or unreadable quality counts like 0: only the time of day is returned.
  if (!quality || *quality == 0) return p;
  p.latitude = ReadCoordinate(Field(s, 1), Field(s, 2), true);
  p.longitude = ReadCoordinate(Field(s, 3), Field(s, 4), false);
  if (!p.latitude || !p.longitude) p.latitude.reset(), p.longitude.reset();
  p.hdop = Number(Field(s, 7));
  return p;
}

// Field 0 is the true course and field 4 the speed in knots. A sentence too short to have field 8
// gives an empty mode and is accepted.
OwnFixPart Vtg(const Sentence& s) {
  OwnFixPart p;
  // Mode indicator "N": not valid.
  if (Field(s, 8) == "N") return p;
  p.cog_deg = Angle(Field(s, 0));
  p.sog_knots = Speed(Field(s, 4));
  return p;
}

OwnFixPart Hdt(const Sentence& s) {
  OwnFixPart p;
  p.heading_deg = Angle(Field(s, 0));
  return p;
}

}  // namespace

std::uint8_t Checksum(std::string_view text) {
  std::uint8_t x = 0;
  for (char c : text) x ^= static_cast<std::uint8_t>(c);
  return x;
}

ParsedLine ParseLine(std::string_view line) {
  ParsedLine out;
  line = Trim(line);
  if (line.empty()) {
    out.error = LineError::kEmpty;
    return out;
  }
  if (line.front() == '\\') {
    auto close = line.find('\\', 1);
    if (close == std::string_view::npos) {
      out.error = LineError::kMalformed;
      return out;
    }
    // Checked writes the reason into out.error itself, so a refusal can return at once.
    auto tag = Checked(line.substr(1, close - 1), out.error);
    if (!tag) return out;
    out.sentence.received_ms = TagTime(*tag);
    line.remove_prefix(close + 1);
  }
  if (line.empty() || (line.front() != '$' && line.front() != '!')) {
    out.error = LineError::kMalformed;
    return out;
  }
  out.sentence.start = line.front();
  auto body = Checked(line.substr(1), out.error);
  if (!body) return out;
  std::vector<std::string> parts;
  std::string_view rest = *body;
  // Empty fields are kept because the readers count positions. Even an empty body yields one part,
  // so parts.front() below is valid.
  while (true) {
    auto comma = rest.find(',');
    parts.emplace_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  const std::string& address = parts.front();
  if (address.size() < 4 || address.size() > 6) {
    out.error = LineError::kMalformed;
    return out;
  }
  // "GPRMC" splits into "GP" and "RMC". The length check above leaves one to three characters for
  // the talker and keeps the subtraction from wrapping.
  out.sentence.talker = address.substr(0, address.size() - 3);
  out.sentence.type = address.substr(address.size() - 3);
  out.sentence.fields.assign(parts.begin() + 1, parts.end());
  return out;
}

std::optional<double> ReadCoordinate(std::string_view value, std::string_view hemisphere, bool latitude) {
  auto dot = value.find('.');
  std::size_t degree_digits = latitude ? 2 : 3;
  // The digits before the dot must be the degrees plus two for the minutes: four for a latitude,
  // five for a longitude. A dropped leading zero is thus refused instead of shifting digits
  // between degrees and minutes.
  if (dot == std::string_view::npos ? value.size() != degree_digits + 2 : dot != degree_digits + 2) return std::nullopt;
  auto degrees = Integer(value.substr(0, degree_digits));
  auto minutes = Number(value.substr(degree_digits));
  if (!degrees || !minutes || *minutes < 0 || *minutes >= 60) return std::nullopt;
  // "01131.000" is 11 degrees and 31 minutes, so 11 + 31 / 60 = 11.5167.
  double v = static_cast<double>(*degrees) + *minutes / 60.0;
  if (v > (latitude ? 90.0 : 180.0)) return std::nullopt;
  if (hemisphere == (latitude ? "S" : "W")) return -v;
  if (hemisphere == (latitude ? "N" : "E")) return v;
  return std::nullopt;
}

std::optional<OwnFixPart> ReadOwnFix(const Sentence& s) {
  // The talker plays no part, so "GP" and "GN" sentences read alike. A returned part can still
  // have all its members absent.
  if (s.start != '$') return std::nullopt;
  if (s.type == "RMC") return Rmc(s);
  if (s.type == "GGA") return Gga(s);
  if (s.type == "VTG") return Vtg(s);
  if (s.type == "HDT") return Hdt(s);
  return std::nullopt;
}

}  // namespace halovarde::positions
