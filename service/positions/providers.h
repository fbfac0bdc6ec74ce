// What the positions subsystem reads from outside sources, plugged in at start-up (the App's
// settings choose the real adapters; tests plug fakes through App::ports) before the service
// answers requests. Nothing plugged in: no weather in the weather answer, relief tiles 404, and
// no "aisstream" positions.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"

namespace halovarde::positions {

struct Weather {
  std::optional<double> temperature_c, wind_kmh, wind_direction_deg, wind_gusts_kmh, precipitation_mm, cloud_cover_pct;
  bool fog_risk = false;
};

// The weather now at a point. Called during a request with checked coordinates: answer from a
// cache or within a few seconds, and never throw for network trouble (nothing: no weather).
class WeatherSource {
 public:
  virtual ~WeatherSource() = default;
  virtual std::optional<Weather> Now(double latitude, double longitude) = 0;
};

// Terrarium-encoded elevation tiles (PNG, 256 pixels). Called with 0 ≤ z ≤ 14 and x, y inside the
// zoom's grid; nothing when the tile cannot be had.
class ReliefTiles {
 public:
  virtual ~ReliefTiles() = default;
  virtual std::optional<std::string> Tile(int z, int x, int y) = 0;
};

// A public AIS feed's latest position reports of the given MMSIs (the organisation's boats).
struct FeedPosition {
  std::string mmsi;
  double latitude = 0, longitude = 0;
  std::optional<double> sog_knots, cog_deg, heading_deg;
  std::optional<int> navigation_status;
  SystemTime at{};
};

class AisFeed {
 public:
  virtual ~AisFeed() = default;
  virtual std::string Name() const = 0;  // the service's name, shown beside "AIS public"
  // Never throws for network trouble (nothing new: an empty list).
  virtual std::vector<FeedPosition> Latest(const std::vector<std::string>& mmsis) = 0;
};

struct PositionProviders {
  std::shared_ptr<WeatherSource> weather;
  std::shared_ptr<ReliefTiles> relief;
  std::shared_ptr<AisFeed> feed;
};

}  // namespace halovarde::positions
