// Start and end readings of a voyage (fuel gauge, main hour-meter, one counter per engine, the
// instant confirmed by the user) and the journal events they produce.
#pragma once
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/context.h"
#include "core/db/value.h"
#include "voyages/providers.h"
#include "core/http/router.h"

namespace halovarde::voyages {

struct EngineReading {
  std::string engine_id;
  std::string label;
  double hours = 0;
};

struct Readings {
  std::optional<double> fuel;
  std::optional<double> main_hours;
  std::vector<EngineReading> engines;  // includes the main engine when `main_hours` is given
  SystemTime at;                       // `actualAt`, or now when null
};

// The largest tank level and hour-meter reading taken.
inline constexpr double kMaxTankLiters = 1e6;
inline constexpr double kMaxEngineHours = 1e7;

// The body of a start or end as the route table declares it.
http::Body ReadingsBody(const char* hours_field);

// Reads `fuelTankLevelLiters`, `hours_field`, `engineReadings` and `actualAt` (numbers, or texts
// with a decimal comma). Throws VALIDATION_ERROR for a negative, too large or unreadable value, an engine
// that is not one of the boat's, a counter below its last reading, or an instant in the future.
// `main_minimum`: the main hours may not be below it (the start hours, at the end). Without main
// hours, the main engine's own reading stands for them, so the voyage keeps its hour-meter.
Readings ReadReadings(Context& ctx, const boost::json::object& body, const char* hours_field, const std::string& boat_id,
                      std::optional<double> main_minimum = std::nullopt);

// Stores the per-engine readings of `phase` ("start"/"end"), adds them to the engines' counters
// and writes the `voyage_start` / `voyage_end` event at the readings' instant in the journal.
void RecordReadings(Context& ctx, VoyageJournal& journal, const std::string& voyage_id, const std::string& phase,
                    const Readings& r);

std::string FormatHours(double hours);

}  // namespace halovarde::voyages
