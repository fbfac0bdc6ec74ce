// The real outside sources behind PositionProviders, over the outbound client (its guard, time-outs
// and size cap). Each keeps a small in-memory cache.
#pragma once
#include <memory>
#include <string>

#include "core/outbound/http_client.h"
#include "positions/providers.h"

namespace halovarde::positions {

// A weather service answering GET <base>/v1/forecast?latitude&longitude&current=… in the
// Open-Meteo form ({"current": {"temperature_2m", "wind_speed_10m", …}}). Answers are kept ten
// minutes per point rounded to 0.01°. Fog risk: visibility under 1 km, or air within 1.5 °C of
// its dew point with a relative humidity of 95 % and more.
std::shared_ptr<WeatherSource> MakeWeatherSource(const outbound::Client& client, std::string base_url);

// Terrarium tiles from GET <base>/{z}/{x}/{y}.png; the last 512 tiles are kept.
std::shared_ptr<ReliefTiles> MakeReliefTiles(const outbound::Client& client, std::string base_url);

}  // namespace halovarde::positions
