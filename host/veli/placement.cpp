/*
 * Works out a window rectangle from a monitor, turns it into browser switches, and cuts a URL down
 * to a domain. The functions share no state: a Placement computed by the first is passed to
 * BrowserArguments, whose list ends with the URL to open.
 */
#include "veli/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/files.h"

namespace halovarde::veli {
namespace {

// Float to int32 as a saturating conversion: truncation, NaN to 0.
std::int32_t ClampToInt32(double v) {
  // NaN must go first: clamp would let it through and casting it to an integer is undefined. A
  // zero width over a zero scale gives one.
  if (std::isnan(v)) return 0;
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(std::clamp(v, kLowest, kHighest)));
}

}  // namespace

Placement ComputePlacement(const std::optional<platform::MonitorInfo>& monitor) {
  Placement p;
  if (!monitor) return p;
  const double s = monitor->scale;
  const double w = monitor->width, h = monitor->height, x = monitor->x, y = monitor->y;
  p.width = ClampToInt32(std::round(0.6 * w / s));
  // Uses the width already rounded, so that left + width meets the right edge. A 1920-wide monitor
  // at x = 1920 with scale 1.5 gives width 768 and left 1280 + 1280 - 768 = 1792.
  p.left = ClampToInt32(w / s + x / s - p.width);
  p.top = ClampToInt32(y / s);
  p.height = ClampToInt32(h / s);
  return p;
}

std::vector<std::string> BrowserArguments(const std::filesystem::path& profile, const Placement& placement,
                                          const std::string& url, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {
      "--user-data-dir=" + Utf8FromPath(profile),
      "--remote-debugging-port=0",
      "--no-first-run",
      "--disable-sync",
      "--disable-extensions",
      "--disable-features=msImplicitSignin,msEdgeSyncConsent,msSignInOnStartup",
      "--no-service-autorun",
      "--no-default-browser-check",
  };
  // A position needs both coordinates; otherwise the switch is left out and only the size is
  // given.
  if (placement.left && placement.top) {
    args.push_back("--window-position=" + std::to_string(*placement.left) + "," + std::to_string(*placement.top));
  }
  args.push_back("--window-size=" + std::to_string(placement.width) + "," + std::to_string(placement.height));
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("--app=" + url);
  return args;
}

std::string PortalDomain(const std::string& url) {
  std::string_view rest = url;
  if (auto sep = rest.find("://"); sep != std::string_view::npos) rest.remove_prefix(sep + 3);
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  // User information may itself hold a colon, so it is removed before the port is cut off.
  if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  host = host.substr(0, host.find(':'));
  auto dot = host.find('.');
  return std::string(dot == std::string_view::npos ? host : host.substr(dot + 1));
}

}  // namespace halovarde::veli
