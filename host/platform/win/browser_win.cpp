// Windows form of platform/browser.h: Microsoft Edge. Not built on Linux.
#include "common/files.h"
#include "platform/browser.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace halovarde::platform {

std::optional<fs::path> FindBrowser() {
  for (const auto& candidate : EdgeCandidates(Env)) {
    // With an error code, a candidate that cannot be examined is passed over instead of throwing.
    // The first regular file in list order wins.
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

fs::path BrowserProfileFolder() {
  const fs::path leaf = fs::path("Halovarde") / "veli-edge";
  // An empty LOCALAPPDATA is treated as unset, since joining it would give a relative path.
  if (auto local = Env("LOCALAPPDATA"); local && !local->empty()) return PathFromUtf8(*local) / leaf;
  return fs::temp_directory_path() / leaf;
}

std::vector<std::string> BrowserArgs() { return {}; }

}  // namespace halovarde::platform
