// NMEA 0183 lines as the on-board relay sends them: an optional TAG block ("\c:1700000000*hh\")
// carrying the receive time, then one sentence ("$GPRMC,…*hh" or "!AIVDM,…*hh"). Plain functions,
// no I/O: a line in, its fields (or why it was refused) out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::positions {

enum class LineError {
  kNone,
  kEmpty,      // nothing but blanks
  kMalformed,  // no '$' or '!' start, no checksum, a field count the type cannot have
  kChecksum,   // the sentence's (or the TAG block's) checksum does not match
};

struct Sentence {
  char start = '$';                 // '$' for data sentences, '!' for encapsulated ones (AIS)
  std::string talker;               // "GP", "GN", "AI", "II"…
  std::string type;                 // "RMC", "GGA", "VTG", "HDT", "VDM", "VDO"
  std::vector<std::string> fields;  // after the address field, before the checksum
  // The TAG block's `c:` receive time in milliseconds since 1970 (seconds and milliseconds are
  // both accepted: values above 10^11 are milliseconds), when the line carries one.
  std::optional<std::int64_t> received_ms;
};

struct ParsedLine {
  LineError error = LineError::kNone;
  Sentence sentence;  // meaningful when error is kNone
};

// XOR of the characters, as NMEA checksums are computed.
std::uint8_t Checksum(std::string_view text);

// Parses one line (trailing CR/LF ignored). The sentence's checksum is required and checked; a
// TAG block, when present, must carry a valid checksum too.
ParsedLine ParseLine(std::string_view line);

// ---- Own fix sentences ----

// What one of RMC, GGA, VTG or HDT says about the own boat; each member absent when the sentence
// does not carry it or marks it invalid (RMC status "V", GGA quality 0, empty fields).
struct OwnFixPart {
  std::optional<double> latitude, longitude;  // degrees, south and west negative
  std::optional<double> sog_knots, cog_deg, heading_deg;
  // The UTC time of day (milliseconds since midnight) and, for RMC, the date as days since 1970.
  std::optional<std::int64_t> time_of_day_ms;
  std::optional<std::int64_t> date_days;
  std::optional<double> hdop;  // GGA's horizontal dilution of precision
};

// The own-fix part of a data sentence; nothing for other sentence types.
std::optional<OwnFixPart> ReadOwnFix(const Sentence& s);

// "4807.038" + "N" → 48.1173; nothing for an empty or malformed field or a hemisphere other than
// N/S (latitude) or E/W (longitude).
std::optional<double> ReadCoordinate(std::string_view value, std::string_view hemisphere, bool latitude);

}  // namespace halovarde::positions
