// AIS messages from AIVDM / AIVDO sentences: multi-part reassembly, the six-bit payload with its
// fill bits, and the message types the service reads — position reports (1, 2, 3; class B 18),
// static and voyage data (5; class B 19 and 24 A/B) and the inland static and voyage data of a
// binary broadcast (8, DAC 200, FI 10). Values the standard reserves for "not available" come
// out absent. Plain functions and one small state holder, no I/O.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "positions/nmea.h"

namespace halovarde::positions {

struct AisMessage {
  int type = 0;
  int repeat = 0;
  std::string mmsi;  // nine digits
  bool own = false;  // from an AIVDO sentence: the receiving boat's own transponder

  // Position reports (1, 2, 3, 18, 19).
  std::optional<int> navigation_status;  // 0–14 (15 "not defined" is absent)
  std::optional<double> sog_knots, cog_deg, latitude, longitude;
  std::optional<int> heading_deg;  // 0–359
  std::optional<bool> accuracy;    // position accuracy flag: true under 10 m
  std::optional<int> utc_second;   // 0–59

  // Static and voyage data (5, 19, 24).
  std::optional<int> imo;
  std::optional<std::string> name, callsign, destination;
  std::optional<int> ship_type_code;                           // 1–99
  std::optional<int> to_bow, to_stern, to_port, to_starboard;  // metres
  std::optional<double> draught_m;                             // message 5
  // Declared ETA of message 5, as month, day, hour and minute (each absent when not available).
  std::optional<int> eta_month, eta_day, eta_hour, eta_minute;
  std::optional<int> part;  // message 24: 0 (A) or 1 (B)

  // Binary broadcast (8).
  std::optional<int> dac, fid;
  // DAC 200 FI 10: inland static and voyage related data.
  std::optional<std::string> eni;
  std::optional<double> inland_length_m, inland_beam_m, inland_draught_m;
  std::optional<int> inland_ship_type;  // ERI ship type
  std::optional<int> hazard_cones;      // 0–3 blue cones ("B-flag" and unknown are absent)
  std::optional<bool> loaded;

  char ais_class() const { return type == 18 || type == 19 || type == 24 ? 'B' : 'A'; }
  std::optional<double> length_m() const;  // bow + stern, else the inland length
  std::optional<double> beam_m() const;    // port + starboard, else the inland beam
};

// Decodes a complete six-bit payload (`fill_bits` unused bits at its end). Nothing for an
// unsupported type, a payload shorter than its type needs or a character outside the armour.
std::optional<AisMessage> DecodePayload(std::string_view payload, int fill_bits);

// Joins the fragments of multi-part AIVDM/AIVDO sentences. A fragment out of sequence drops its
// partial message; a new first fragment on the same sequence id and channel starts over; at most
// a few partial messages are held (the oldest dropped). Not thread-safe: one per ingest batch or
// per feed.
class AisAssembler {
 public:
  enum class Status { kComplete, kPending, kDropped, kInvalid, kUnsupported };
  struct Result {
    Status status = Status::kInvalid;
    std::optional<AisMessage> message;  // with kComplete
  };
  // `sentence` must be a VDM or VDO sentence (others answer kInvalid).
  Result Add(const Sentence& sentence);

 private:
  struct Partial {
    int count = 0, next = 0;
    std::string payload;
    std::uint64_t order = 0;
  };
  std::map<std::string, Partial> partial_;
  std::uint64_t order_ = 0;
};

}  // namespace halovarde::positions
