// The generated AIS corpus the decoder tests share: one message of each type the service reads,
// with every member it decodes set, and a few with "not available" values.
#pragma once
#include <vector>

#include "positions/ais.h"

namespace halovarde::positions {

// Builds a fixed list of AIS messages that the decoder tests encode, read back and compare. The
// order is part of the contract, because tests pick entries by index: 0 is a plain position report
// and 4 the type 5 message. Type and MMSI together identify a message in the comparison with
// gpsdecode, so a new entry needs its own pair, except for the two halves of a type 24.
inline std::vector<AisMessage> AisCorpus() {
  std::vector<AisMessage> out;
  for (int type : {1, 2, 3}) {
    AisMessage m;
    m.type = type;
    m.mmsi = "22711300" + std::to_string(type);
    // Type 3 reports moored, so more than one status goes through the decoder.
    m.navigation_status = type == 3 ? 5 : 0;
    // Gives 6.7, 7.7 and 8.7 knots, so a mix-up between the three would show.
    m.sog_knots = 5.7 + type;
    m.cog_deg = 123.4;
    m.heading_deg = 125;
    m.latitude = 49.4431 + type * 0.001;
    m.longitude = 1.0993;
    m.accuracy = type != 2;
    m.utc_second = 17;
    out.push_back(m);
  }
  AisMessage unknown_position;  // every value "not available"
  // Only type and MMSI are set, and the encoder has to write the "not available" code for the
  // rest.
  unknown_position.type = 1;
  unknown_position.mmsi = "227113009";
  out.push_back(unknown_position);

  AisMessage five;
  five.type = 5;
  five.mmsi = "226012340";
  five.imo = 9123456;
  five.callsign = "FMVA";
  five.name = "LE VAILLANT";
  five.ship_type_code = 79;
  // Four different distances, so that swapped fields are noticed; they add up to 110 m by 11 m.
  five.to_bow = 80, five.to_stern = 30, five.to_port = 6, five.to_starboard = 5;
  five.eta_month = 5, five.eta_day = 14, five.eta_hour = 8, five.eta_minute = 30;
  five.draught_m = 2.8;
  five.destination = "ROUEN";
  out.push_back(five);

  AisMessage eighteen;
  eighteen.type = 18;
  eighteen.mmsi = "227115000";
  eighteen.sog_knots = 3.5;
  eighteen.cog_deg = 270.0;
  eighteen.heading_deg = 268;
  // South of the equator, so the sign of the latitude is tested; type 19 below does the same for a
  // western longitude.
  eighteen.latitude = -33.8568;
  eighteen.longitude = 151.2153;
  eighteen.accuracy = false;
  eighteen.utc_second = 42;
  out.push_back(eighteen);

  AisMessage nineteen;
  nineteen.type = 19;
  nineteen.mmsi = "227116000";
  // The smallest speed above zero that AIS can express.
  nineteen.sog_knots = 0.1;
  nineteen.cog_deg = 10.5;
  nineteen.latitude = 48.8566;
  nineteen.longitude = -2.3522;
  nineteen.accuracy = true;
  nineteen.utc_second = 3;
  nineteen.name = "CAPUCINE";
  nineteen.ship_type_code = 37;
  nineteen.to_bow = 8, nineteen.to_stern = 4, nineteen.to_port = 2, nineteen.to_starboard = 2;
  out.push_back(nineteen);

  AisMessage part_a;
  part_a.type = 24;
  part_a.part = 0;
  part_a.mmsi = "227117000";
  part_a.name = "PENICHE JOLIE";
  out.push_back(part_a);
  AisMessage part_b;
  part_b.type = 24;
  part_b.part = 1;
  // Both halves carry the same MMSI, which is how they are known to describe one vessel.
  part_b.mmsi = "227117000";
  part_b.ship_type_code = 36;
  part_b.callsign = "FJ1234";
  part_b.to_bow = 9, part_b.to_stern = 3, part_b.to_port = 2, part_b.to_starboard = 1;
  out.push_back(part_b);

  AisMessage inland;
  inland.type = 8;
  inland.mmsi = "227114000";
  inland.dac = 200;
  inland.fid = 10;
  // The leading zero is kept only if the number is handled as text.
  inland.eni = "01823456";
  inland.inland_length_m = 110.0;
  inland.inland_beam_m = 11.4;
  inland.inland_ship_type = 8021;
  inland.hazard_cones = 2;
  inland.inland_draught_m = 2.85;
  inland.loaded = true;
  out.push_back(inland);
  // Keeps length, beam and ship type from the message before, so known and unknown values stand
  // side by side.
  AisMessage inland_unknown = inland;  // cones unknown, no ENI, not-available loading
  inland_unknown.mmsi = "227114001";
  inland_unknown.eni.reset();
  inland_unknown.hazard_cones.reset();
  inland_unknown.loaded.reset();
  inland_unknown.inland_draught_m.reset();
  out.push_back(inland_unknown);
  return out;
}

}  // namespace halovarde::positions
