/*
 * Fetches current weather and relief tiles over HTTP and remembers the answers in memory. Both
 * classes take the same path: look in the cache under the mutex, release it for the request, check
 * the answer, then lock again to store it. The two factories at the end hand them out behind their
 * interfaces. The outbound client is held by reference, so it has to outlive both objects.
 */
#include "positions/adapters.h"

#include <spdlog/spdlog.h>
#include <boost/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>

namespace halovarde::positions {

namespace json = boost::json;

namespace {

// Paths are appended with their own leading slash, so a base ending in "/" would otherwise give
// "//v1/forecast".
std::string TrimSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Absent for a missing key and also for a null or a string, so one odd field leaves its own value
// empty instead of failing the whole answer.
std::optional<double> Number(const json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->to_number<double>();
}

class HttpWeather final : public WeatherSource {
 public:
  HttpWeather(const outbound::Client& client, std::string base) : client_(client), base_(TrimSlash(std::move(base))) {}

  std::optional<Weather> Now(double latitude, double longitude) override {
    char key[64];
    // Two decimals make the cache cell: 48.8566 and 2.3522 become "48.86,2.35", and points
    // rounding to that text share the answer of whichever asked first.
    std::snprintf(key, sizeof key, "%.2f,%.2f", latitude, longitude);
    auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mu_);
      if (auto it = cache_.find(key); it != cache_.end() && now - it->second.first < std::chrono::minutes(10))
        return it->second.second;
    }
    char query[256];
    std::snprintf(query, sizeof query,
                  "/v1/forecast?latitude=%.5f&longitude=%.5f&current=temperature_2m,relative_humidity_2m,"
                  "dew_point_2m,precipitation,cloud_cover,wind_speed_10m,wind_direction_10m,wind_gusts_10m,visibility",
                  latitude, longitude);
    outbound::Request req;
    req.url = base_ + query;
    req.timeout = std::chrono::seconds(5);
    req.max_response_bytes = 256 * 1024;
    // Sent without holding the mutex, so a slow answer does not block other callers. Two callers
    // missing the same cell may both ask; the later store wins.
    auto res = client_.Send(req);
    if (!res.ok()) {
      spdlog::warn("weather: {} {}", res.status, res.error);
      return std::nullopt;
    }
    std::optional<Weather> w;
    try {
      auto parsed = json::parse(res.body);
      const auto& current = parsed.at("current").as_object();
      w.emplace();
      w->temperature_c = Number(current, "temperature_2m");
      w->wind_kmh = Number(current, "wind_speed_10m");
      w->wind_direction_deg = Number(current, "wind_direction_10m");
      w->wind_gusts_kmh = Number(current, "wind_gusts_10m");
      w->precipitation_mm = Number(current, "precipitation");
      w->cloud_cover_pct = Number(current, "cloud_cover");
      auto visibility = Number(current, "visibility");
      auto dew = Number(current, "dew_point_2m");
      auto humidity = Number(current, "relative_humidity_2m");
      // A missing value makes its half of the test false. Example: 8.0 °C, dew point 7.0 and
      // humidity 97 % give 1.0 < 1.5 and 97 >= 95, a risk even without a visibility.
      w->fog_risk = (visibility && *visibility < 1000) ||
                    (w->temperature_c && dew && humidity && *w->temperature_c - *dew < 1.5 && *humidity >= 95);
    } catch (const std::exception& e) {
      spdlog::warn("weather: unreadable answer: {}", e.what());
      return std::nullopt;
    }
    std::lock_guard lock(mu_);
    // Expired entries are overwritten but not removed one by one; emptying the whole map is what
    // bounds its size.
    if (cache_.size() > 1000) cache_.clear();
    cache_[key] = {now, w};
    return w;
  }

 private:
  const outbound::Client& client_;
  std::string base_;
  std::mutex mu_;
  std::map<std::string, std::pair<std::chrono::steady_clock::time_point, std::optional<Weather>>> cache_;
};

class HttpRelief final : public ReliefTiles {
 public:
  HttpRelief(const outbound::Client& client, std::string base) : client_(client), base_(TrimSlash(std::move(base))) {}

  std::optional<std::string> Tile(int z, int x, int y) override {
    std::string key = std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
    {
      std::lock_guard lock(mu_);
      if (auto it = index_.find(key); it != index_.end()) {
        // Moves the node to the front without copying it, and the iterator kept in index_ stays
        // valid.
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
      }
    }
    outbound::Request req;
    req.url = base_ + "/" + key + ".png";
    req.timeout = std::chrono::seconds(8);
    req.max_response_bytes = 2 * 1024 * 1024;
    auto res = client_.Send(req);
    // A PNG, by its signature.
    if (!res.ok() || res.body.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    std::lock_guard lock(mu_);
    order_.emplace_front(key, res.body);
    index_[key] = order_.begin();
    if (order_.size() > kKeep) {
      // The index entry goes first, since its key is read from the node about to be destroyed.
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return res.body;
  }

 private:
  static constexpr std::size_t kKeep = 512;
  const outbound::Client& client_;
  std::string base_;
  std::mutex mu_;
  // Key and image bytes, the most recently used tile in front and the next to be evicted at the
  // back.
  std::list<std::pair<std::string, std::string>> order_;
  std::map<std::string, std::list<std::pair<std::string, std::string>>::iterator> index_;
};

}  // namespace

std::shared_ptr<WeatherSource> MakeWeatherSource(const outbound::Client& client, std::string base_url) {
  return std::make_shared<HttpWeather>(client, std::move(base_url));
}

std::shared_ptr<ReliefTiles> MakeReliefTiles(const outbound::Client& client, std::string base_url) {
  return std::make_shared<HttpRelief>(client, std::move(base_url));
}

}  // namespace halovarde::positions
