// The host's configuration: identity, window, capability list and asset table. Built once at
// start-up (on the configuration thread) and read-only afterwards.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bundle/bundle.h"
#include "platform/shell.h"
#include "platform/system.h"

namespace halovarde::app {

inline constexpr const char* kProductName = "Halovarde";
inline constexpr const char* kVersion = HALOVARDE_VERSION;
inline constexpr const char* kIdentifier = "fr.halovarde.desktop";
inline constexpr const char* kScheme = "halovarde";
inline constexpr const char* kOrigin = "halovarde://app";

struct AppConfig {
  platform::WindowConfig window;
  platform::Folders folders;
  std::set<std::string> allowed_commands;       // capability of window "main"
  std::vector<std::filesystem::path> fs_roots;  // file-system scope
  std::vector<std::string> http_origins;        // outgoing-HTTP scope
  // Headers of every page answer: the Content-Security-Policy (see PageHeaders) and the others.
  std::vector<std::pair<std::string, std::string>> page_headers;
  bundle::AssetTable assets;
  std::string veli_login_url;
  std::vector<std::uint8_t> installer_public_key;
  std::filesystem::path remote_support_folder;
  std::string service_origin;  // the service the page calls (bridge/service_origin.h)
};

// Builds the configuration from the build settings, the environment, the program's arguments
// `args` (the program name first) and the linked asset table. `commands` are the registered
// names the window may call. Throws std::runtime_error.
AppConfig BuildConfig(const std::vector<std::string>& commands, const std::vector<std::string>& args);

// The headers the client's pages are served with: a Content-Security-Policy allowing scripts,
// styles, fonts, workers and frames from the page's own origin only (no inline script, no eval),
// images also as data: and blob: URLs, connections to the page's origin and `connect_origins`
// (with their WebSocket forms), no plug-ins and no framing; no referrer, no type sniffing. The
// service gives the pages it serves the same policy.
std::vector<std::pair<std::string, std::string>> PageHeaders(const std::vector<std::string>& connect_origins);

// Splits a comma-separated setting, trimming entries and dropping empty ones.
std::vector<std::string> SplitList(const std::string& text);

}  // namespace halovarde::app
