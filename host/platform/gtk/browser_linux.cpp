// Linux form of platform/browser.h: the configured browser or a Chromium-family one on PATH.
#include <unistd.h>

#include <sstream>

#include "common/files.h"
#include "platform/browser.h"
#include "platform/system.h"

#ifndef HALOVARDE_VELI_BROWSER
#define HALOVARDE_VELI_BROWSER ""
#endif

namespace fs = std::filesystem;

namespace halovarde::platform {

std::optional<fs::path> FindBrowser() {
  // The build setting counts only when Env returns nullopt.
  const std::string setting = Env("HALOVARDE_VELI_BROWSER").value_or(HALOVARDE_VELI_BROWSER);
  if (!setting.empty()) {
    // A setting with a slash is taken as a path as it stands; "chromium" alone goes through
    // FindOnPath.
    fs::path p = setting.find('/') == std::string::npos ? FindOnPath(setting) : fs::path(setting);
    // A setting that names no executable file ends the search with nullopt; the list below is not
    // tried in its place.
    if (!p.empty() && access(p.c_str(), X_OK) == 0) return p;
    return std::nullopt;
  }
  for (const char* name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable", "microsoft-edge",
                           "microsoft-edge-stable"}) {
    if (fs::path p = FindOnPath(name); !p.empty()) return p;
  }
  return std::nullopt;
}

fs::path BrowserProfileFolder() {
  // Each base below gets the same leaf, and an empty variable is passed over like an unset one,
  // which avoids a relative profile path.
  const fs::path leaf = fs::path("Halovarde") / "veli-edge";
  if (auto local = Env("LOCALAPPDATA"); local && !local->empty()) return PathFromUtf8(*local) / leaf;
  if (auto data = Env("XDG_DATA_HOME"); data && !data->empty()) return PathFromUtf8(*data) / leaf;
  if (auto home = Env("HOME"); home && !home->empty()) return fs::path(*home) / ".local" / "share" / leaf;
  return fs::temp_directory_path() / leaf;
}

std::vector<std::string> BrowserArgs() {
  std::vector<std::string> args;
  if (geteuid() == 0) args.push_back("--no-sandbox");  // Chromium refuses to start as root otherwise
  if (auto extra = Env("HALOVARDE_VELI_BROWSER_ARGS")) {
    std::istringstream words(*extra);
    // Words are split at white space and quotes have no effect, so an argument cannot contain a
    // space.
    for (std::string w; words >> w;) args.push_back(w);
  }
  return args;
}

}  // namespace halovarde::platform
