// One batch of relay lines read into what the service keeps, without HTTP or SQL: the own boat's
// plausible fixes, its AIS static and declared voyage data, and the other boats' AIS messages
// for the traffic set.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "positions/ais.h"
#include "positions/sources.h"
#include "positions/track.h"

namespace halovarde::positions {

struct BatchInput {
  const std::vector<std::string>* lines = nullptr;
  SystemTime now{};
  // The boat's registered MMSI; AIVDO sentences name it too.
  std::optional<std::string> own_mmsi;
  // The last fix kept of the relay's source, which the first new fix is checked against.
  std::optional<Fix> previous;
};

// The own boat's static data as its transponder sends it (messages 5, 19, 24 and 8 / 200 / 10),
// each member absent when this batch did not carry it.
struct OwnStatic {
  std::optional<std::string> name, callsign, eni;
  std::optional<int> imo, ship_type_code, inland_ship_type, hazard_cones;
  std::optional<double> length_meters, beam_meters, draught_meters;
  std::optional<bool> loaded;
  std::optional<char> ais_class;
  SystemTime at{};
};

struct DeclaredVoyage {
  std::optional<std::string> destination_text, eta_declared;
  std::optional<double> draught_meters;
  SystemTime at{};
};

struct TrafficMessage {
  AisMessage message;
  SystemTime at{};
};

struct BatchOutcome {
  std::vector<StoredFix> fixes;        // accepted, in time order, source "nmea_wifi"
  std::map<std::string, int> refused;  // reason → count: "checksum", "malformed", and FixVerdict names
  int lines = 0, sentences = 0, ais_messages = 0;
  std::optional<std::string> own_mmsi;  // as given, else the one the AIVDO sentences named
  std::optional<OwnStatic> own_static;
  std::optional<DeclaredVoyage> declared;
  std::optional<SystemTime> last_own_ais_at;  // the latest message of the own transponder
  std::vector<TrafficMessage> traffic;        // other boats' messages, in line order
};

// A line's time: its TAG block's, else (for an own fix) the sentence's UTC time on the day
// nearest `now`, else `now`.
BatchOutcome ReadBatch(const BatchInput& input);

// The ISO-8601 instant of a declared ETA (month, day, hour, minute; hour and minute default to
// 0) in the year that puts it nearest after `now` less 30 days; nothing without month and day.
std::optional<std::string> DeclaredEta(const AisMessage& m, SystemTime now);

}  // namespace halovarde::positions
