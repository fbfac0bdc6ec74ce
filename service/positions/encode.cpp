/*
 * Builds AIS and GPS sentences from plain values, the reverse of decoding. EncodeAis writes a
 * message field by field into a BitWriter, which turns the bits into characters, and AisSentences
 * cuts those into numbered sentences. The GPS sentences are assembled as text from a Fix. The bit
 * layout lies entirely in the order and widths of the writes: leaving one out or changing its
 * width shifts every field after it.
 */
#include "positions/encode.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "positions/nmea.h"

namespace halovarde::positions {

namespace {

class BitWriter {
 public:
  // Writes the highest bit first and drops what lies above the width without notice: 9 in 3 bits
  // is written as 001.
  void Put(std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1u) != 0);
  }
  // The mask keeps the low bits of the two's complement, so -2 in 4 bits is 1110. The width must
  // stay under 64 for the shift.
  void Signed(std::int64_t value, int width) { Put(static_cast<std::uint64_t>(value) & ((1ull << width) - 1), width); }
  void Text(const std::optional<std::string>& text, std::size_t chars) {
    std::string t = text.value_or("");
    for (std::size_t i = 0; i < chars; ++i) {
      // Short text is filled up with '@', which a reader takes as its end; longer text is cut.
      char c = i < t.size() ? t[i] : '@';
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      // '@' to '_' become 0 to 31, and blank to '?' keep their codes, so 'A' is 65 - 64 = 1.
      // Anything else turns into a blank, including each byte of an accented letter.
      int v = (c >= 64 && c < 96) ? c - 64 : (c >= 32 && c < 64 ? c : 32);
      Put(static_cast<std::uint64_t>(v), 6);
    }
  }
  // Rounds up to whole characters and counts the padding: 424 bits need 71 characters, or 426
  // bits, which leaves 2 fill bits.
  Payload Armour() const {
    Payload p;
    std::size_t n = (bits_.size() + 5) / 6;
    p.fill_bits = static_cast<int>(n * 6 - bits_.size());
    for (std::size_t i = 0; i < n; ++i) {
      int v = 0;
      for (std::size_t j = 0; j < 6; ++j) {
        std::size_t k = i * 6 + j;
        v = (v << 1) | (k < bits_.size() && bits_[k] ? 1 : 0);
      }
      // Skips the eight codes after 'W': 39 gives 87, 40 gives 96.
      p.armoured.push_back(static_cast<char>(v < 40 ? v + 48 : v + 56));
    }
    return p;
  }

 private:
  std::vector<bool> bits_;
};

std::uint64_t Or(const std::optional<int>& v, std::uint64_t none) { return v ? static_cast<std::uint64_t>(*v) : none; }

void Header(BitWriter& w, const AisMessage& m) {
  w.Put(static_cast<std::uint64_t>(m.type), 6);
  w.Put(static_cast<std::uint64_t>(m.repeat), 2);
  // An empty MMSI is written as 0. Text that does not begin with a number makes std::stoull throw.
  w.Put(std::stoull(m.mmsi.empty() ? "0" : m.mmsi), 30);
}

// Absent values are written as the reserved ones, which the decoder turns back into absent. Scaled
// values are rounded, not cut, because a decimal times ten may land just under the whole number.
void Position(BitWriter& w, const AisMessage& m) {
  w.Put(m.sog_knots ? static_cast<std::uint64_t>(std::lround(*m.sog_knots * 10)) : 1023, 10);
  w.Put(m.accuracy.value_or(false) ? 1 : 0, 1);
  w.Signed(m.longitude ? std::llround(*m.longitude * 600000) : 181 * 600000, 28);
  w.Signed(m.latitude ? std::llround(*m.latitude * 600000) : 91 * 600000, 27);
  w.Put(m.cog_deg ? static_cast<std::uint64_t>(std::lround(*m.cog_deg * 10)) : 3600, 12);
  w.Put(Or(m.heading_deg, 511), 9);
  w.Put(Or(m.utc_second, 60), 6);
}

void Dimensions(BitWriter& w, const AisMessage& m) {
  w.Put(Or(m.to_bow, 0), 9);
  w.Put(Or(m.to_stern, 0), 9);
  w.Put(Or(m.to_port, 0), 6);
  w.Put(Or(m.to_starboard, 0), 6);
}

// Degrees and decimal minutes run together, with the sign as a letter. Longitude -2.3522 has 2
// degrees and 0.3522 * 60 = 21.132 minutes, which gives "00221.1320,W". Latitude takes two digits
// for the degrees, longitude three.
std::string Coordinate(double v, bool latitude) {
  double a = std::abs(v);
  int deg = static_cast<int>(a);
  double min = (a - deg) * 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, latitude ? "%02d%07.4f,%c" : "%03d%07.4f,%c", deg, min,
                latitude ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E'));
  return buf;
}

std::string Clock(SystemTime t, bool date) {
  using namespace std::chrono;
  // Rounds down rather than towards zero, so times before 1970 also fall on the right day.
  auto day = floor<days>(t);
  year_month_day ymd(day);
  hh_mm_ss tod(t - day);
  char buf[32];
  if (date)
    std::snprintf(buf, sizeof buf, "%02u%02u%02d", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                  static_cast<int>(ymd.year()) % 100);
  else
    std::snprintf(buf, sizeof buf, "%02ld%02ld%02ld.%02ld", static_cast<long>(tod.hours().count()),
                  static_cast<long>(tod.minutes().count()), static_cast<long>(tod.seconds().count()),
                  static_cast<long>(tod.subseconds().count() / 10));
  return buf;
}

// An absent value gives an empty field; its commas remain, and later fields keep their place.
std::string Decimal(const std::optional<double>& v, const char* format) {
  if (!v) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, format, *v);
  return buf;
}

}  // namespace

// The checksum covers the body alone, without the start character and the star.
std::string WithChecksum(char start, const std::string& body) {
  char cs[4];
  std::snprintf(cs, sizeof cs, "%02X", Checksum(body));
  return std::string(1, start) + body + "*" + cs;
}

// The tag has a checksum of its own, separate from the sentence's, and carries whole seconds: 1999
// ms gives "c:1".
std::string Tagged(std::int64_t unix_ms, const std::string& sentence) {
  std::string tag = "c:" + std::to_string(unix_ms / 1000);
  char cs[4];
  std::snprintf(cs, sizeof cs, "%02X", Checksum(tag));
  return "\\" + tag + "*" + cs + "\\" + sentence;
}

Payload EncodeAis(const AisMessage& m) {
  BitWriter w;
  Header(w, m);
  switch (m.type) {
    case 1:
    case 2:
    case 3:
      w.Put(Or(m.navigation_status, 15), 4);
      w.Put(128, 8);  // rate of turn: not available
      Position(w, m);
      // Unused fields that bring the message from 143 to 168 bits, the least DecodeType123
      // accepts.
      w.Put(0, 2 + 3 + 1 + 19);
      break;
    case 18:
      w.Put(0, 8);
      Position(w, m);
      w.Put(0, 2);
      w.Put(1, 1);  // carrier-sense unit
      w.Put(0, 7 + 20);
      break;
    case 19:
      w.Put(0, 8);
      Position(w, m);
      // Brings the name to bit 143, where DecodeType19 reads it.
      w.Put(0, 4);
      w.Text(m.name, 20);
      w.Put(Or(m.ship_type_code, 0), 8);
      Dimensions(w, m);
      w.Put(1, 4);  // GPS
      w.Put(0, 1 + 1 + 1 + 4);
      break;
    case 5:
      w.Put(0, 2);
      w.Put(Or(m.imo, 0), 30);
      w.Text(m.callsign, 7);
      w.Text(m.name, 20);
      w.Put(Or(m.ship_type_code, 0), 8);
      Dimensions(w, m);
      w.Put(1, 4);
      w.Put(Or(m.eta_month, 0), 4);
      w.Put(Or(m.eta_day, 0), 5);
      w.Put(Or(m.eta_hour, 24), 5);
      w.Put(Or(m.eta_minute, 60), 6);
      w.Put(m.draught_m ? static_cast<std::uint64_t>(std::lround(*m.draught_m * 10)) : 0, 8);
      w.Text(m.destination, 20);
      w.Put(0, 2);
      break;
    case 24:
      w.Put(static_cast<std::uint64_t>(m.part.value_or(0)), 2);
      // One call writes one part, so a boat's full static data takes two messages. A missing part
      // counts as A.
      if (m.part.value_or(0) == 0) {
        w.Text(m.name, 20);
        w.Put(0, 8);
      } else {
        w.Put(Or(m.ship_type_code, 0), 8);
        w.Text(std::string("HLV"), 3);
        // Fills up to bit 90, where the decoder expects the callsign.
        w.Put(0, 4 + 20);
        w.Text(m.callsign, 7);
        Dimensions(w, m);
        w.Put(0, 6);
      }
      break;
    case 8:
      w.Put(0, 2);
      // Written as 200 and 10 whatever m.dac and m.fid hold, since the fields that follow fit that
      // broadcast alone.
      w.Put(200, 10);
      w.Put(10, 6);
      w.Text(m.eni, 8);
      w.Put(m.inland_length_m ? static_cast<std::uint64_t>(std::lround(*m.inland_length_m * 10)) : 0, 13);
      w.Put(m.inland_beam_m ? static_cast<std::uint64_t>(std::lround(*m.inland_beam_m * 10)) : 0, 10);
      w.Put(Or(m.inland_ship_type, 0), 14);
      // 5 lies outside the 0 to 3 the decoder accepts, so an unknown number of cones reads back as
      // absent.
      w.Put(Or(m.hazard_cones, 5), 3);
      w.Put(m.inland_draught_m ? static_cast<std::uint64_t>(std::lround(*m.inland_draught_m * 100)) : 0, 11);
      w.Put(m.loaded ? (*m.loaded ? 1 : 2) : 0, 2);
      w.Put(1, 1);
      w.Put(1, 1);
      w.Put(1, 1);
      w.Put(0, 8);
      break;
    default: break;
  }
  return w.Armour();
}

// The chunk must not be 0, as it divides. With 71 characters and a chunk of 60, (71 + 59) / 60 = 2
// sentences carry 60 and 11. An empty payload still makes one sentence.
std::vector<std::string> AisSentences(const Payload& p, bool own, char channel, int sequence_id, std::size_t chunk) {
  std::vector<std::string> out;
  std::size_t parts = std::max<std::size_t>(1, (p.armoured.size() + chunk - 1) / chunk);
  for (std::size_t i = 0; i < parts; ++i) {
    bool last = i + 1 == parts;
    // The sequence id, which ties fragments together, is left empty for a single sentence. Fill
    // bits go on the last sentence alone; the earlier ones carry 0.
    std::string body = std::string(own ? "AIVDO," : "AIVDM,") + std::to_string(parts) + "," + std::to_string(i + 1) +
                       "," + (parts > 1 ? std::to_string(sequence_id) : "") + "," + channel + "," +
                       p.armoured.substr(i * chunk, chunk) + "," + std::to_string(last ? p.fill_bits : 0);
    out.push_back(WithChecksum('!', body));
  }
  return out;
}

std::string RmcSentence(const Fix& f) {
  return WithChecksum('$', "GPRMC," + Clock(f.at, false) + ",A," + Coordinate(f.latitude, true) + "," +
                               Coordinate(f.longitude, false) + "," + Decimal(f.sog_knots, "%.1f") + "," +
                               Decimal(f.cog_deg, "%.1f") + "," + Clock(f.at, true) + ",,,A");
}

// Time, position and dilution come from the caller; fix quality, satellite count and heights are
// constants.
std::string GgaSentence(const Fix& f, double hdop) {
  char dop[16];
  std::snprintf(dop, sizeof dop, "%.1f", hdop);
  return WithChecksum('$', "GPGGA," + Clock(f.at, false) + "," + Coordinate(f.latitude, true) + "," +
                               Coordinate(f.longitude, false) + ",1,08," + dop + ",12.0,M,47.0,M,,");
}

std::string VtgSentence(const Fix& f) {
  // A knot is 1.852 km/h, so 6.5 knots is written as 12.0. Without a speed both speed fields stay
  // empty.
  std::string kmh = f.sog_knots ? Decimal(*f.sog_knots * 1.852, "%.1f") : "";
  return WithChecksum(
      '$', "GPVTG," + Decimal(f.cog_deg, "%.1f") + ",T,,M," + Decimal(f.sog_knots, "%.1f") + ",N," + kmh + ",K,A");
}

std::string HdtSentence(double heading_deg) {
  return WithChecksum('$', "HEHDT," + Decimal(heading_deg, "%.1f") + ",T");
}

}  // namespace halovarde::positions
