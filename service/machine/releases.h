// The release catalogue the desktop application updates from. A folder (setting
// HALOVARDE_RELEASES_DIR, default <data>/releases) holds one sub-folder per release with a
// `release.json` — {"version", "platform", "channel", "changelog", "required", "installer"} — the
// installer file it names and that file's detached signature "<installer>.sig" (made with
// tools/sign-release).
//   GET /api/app/version?platform=&channel=&current=   (public)
//   GET /api/app/releases/{platform}/{version}/{file}  the installer or its signature (public)
//   GET /api/app/install?platform=                     the newest installer, as a download
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/http/router.h"

namespace halovarde::machine {

// Semantic versions "MAJOR.MINOR.PATCH" with an optional "-pre-release"; a pre-release sorts
// before its release. Nothing for text that is not a version.
struct Version {
  int major = 0, minor = 0, patch = 0;
  std::string pre;
  static std::optional<Version> Parse(std::string_view text);
  std::string ToString() const;
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }
};

struct Release {
  Version version;
  std::string platform, channel, changelog;
  bool required = false;
  std::filesystem::path installer;  // inside the release's folder
  std::uintmax_t installer_size = 0;
};

// Reads the catalogue; folders without a valid release.json, or whose installer or signature is
// missing, are skipped (and logged). Sorted newest first.
std::vector<Release> ReadCatalogue(const std::filesystem::path& folder);

// What a PC running `current` on a platform and channel is told: the newest release there, and
// whether it should (newer than `current`) or must update (some release newer than `current`
// is marked required, even if a later one is not).
struct UpdateCheck {
  const Release* newest = nullptr;  // into the catalogue; null when it has none for the pair
  bool available = false, required = false;
};
UpdateCheck CheckForUpdate(const std::vector<Release>& catalogue, const std::string& platform,
                           const std::string& channel, const Version& current);

void RegisterReleaseRoutes(http::Router& router, std::filesystem::path folder);

}  // namespace halovarde::machine
