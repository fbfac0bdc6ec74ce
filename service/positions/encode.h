// Writing NMEA 0183 and AIS: what the demo recording, the relay's tests and the decoder's corpus
// are generated with. The inverse of nmea.h and ais.h for the members those read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "positions/ais.h"
#include "positions/track.h"

namespace halovarde::positions {

// "$" or "!" + body + "*hh".
std::string WithChecksum(char start, const std::string& body);
// The line with a TAG block carrying its receive time (whole seconds since 1970).
std::string Tagged(std::int64_t unix_ms, const std::string& sentence);

struct Payload {
  std::string armoured;
  int fill_bits = 0;
};

// The six-bit payload of types 1, 2, 3, 5, 8 (DAC 200 FI 10), 18, 19 and 24 (A or B by `part`).
// Absent members are written as the standard's "not available" values.
Payload EncodeAis(const AisMessage& m);

// The payload as AIVDM (AIVDO when `own`) sentences of at most `chunk` payload characters,
// fragments numbered under `sequence_id` (0–9) on `channel`.
std::vector<std::string> AisSentences(const Payload& p, bool own, char channel, int sequence_id,
                                      std::size_t chunk = 60);

// Own-fix sentences of a fix (talker "GP", "HE" for the heading).
std::string RmcSentence(const Fix& f);
std::string GgaSentence(const Fix& f, double hdop = 0.9);
std::string VtgSentence(const Fix& f);
std::string HdtSentence(double heading_deg);

}  // namespace halovarde::positions
