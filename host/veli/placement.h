// Where the VELI browser window goes, and the browser's command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace halovarde::veli {

struct Placement {
  // Left and top in logical pixels; absent when the monitor is unknown (the browser decides).
  std::optional<std::int32_t> left, top;
  std::int32_t width = 1280, height = 900;
};

// With a monitor (physical x, y, w, h and scale s): W = round(0.6·w/s), left = w/s + x/s − W
// (touching the monitor's right edge), top = y/s, height = h/s, each clamped to int32.
// Without: 1280 × 900 and no position.
Placement ComputePlacement(const std::optional<platform::MonitorInfo>& monitor);

// The browser's arguments, in order: profile, debugging port 0, the quiet-start switches, the
// placement, `extra` (platform additions), and "--app=" + url.
std::vector<std::string> BrowserArguments(const std::filesystem::path& profile, const Placement& placement,
                                          const std::string& url, const std::vector<std::string>& extra);

// The portal's domain: the host of `url` without its first label ("www.veli.fr" -> "veli.fr").
std::string PortalDomain(const std::string& url);

}  // namespace halovarde::veli
