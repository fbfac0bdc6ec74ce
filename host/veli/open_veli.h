// open_veli: opens the VELI portal in a dedicated Chromium-family browser window (Microsoft Edge
// on Windows) and registers the client's fill-in script in every page of it through the
// browser's DevTools protocol. Blocking: call it on a worker thread. The browser, its profile
// folder and its platform arguments come from platform/browser.h.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "veli/placement.h"
#include "veli/socket.h"

namespace halovarde::veli {

inline constexpr const char* kBrowserNotFound = "Microsoft Edge est introuvable sur ce PC";
inline constexpr const char* kLaunchFailed = "Impossible de lancer Edge : ";
inline constexpr const char* kPortTimeout = "Edge n'a pas ouvert son port DevTools à temps";
inline constexpr const char* kPageTimeout = "Edge n'a pas exposé la page VELI à temps";
inline constexpr const char* kCancelled = "ouverture de VELI annulée";

// The port written by the browser in `profile`/DevToolsActivePort (its first line); nullopt when
// the file is missing or does not hold a 16-bit port.
std::optional<std::uint16_t> ReadPortFile(const std::filesystem::path& profile);

// The path of a DevTools WebSocket URL from "/devtools/" on; empty when it has none.
std::string DevtoolsPath(const std::string& ws_url);

// From a /json/list answer, the DevTools WebSocket URL of the first target whose type is "page",
// whose url contains `domain` and which has one; nullopt when none (or the answer is not a list).
std::optional<std::string> SelectPortalTarget(const std::string& list_json, const std::string& domain);

struct VeliSettings {
  std::filesystem::path browser;
  std::filesystem::path profile;
  std::string login_url;
  Placement placement;
  std::vector<std::string> extra_args;  // platform additions before "--app="
  std::chrono::milliseconds close_wait{8000}, close_poll{200}, close_grace{500};
  std::chrono::milliseconds port_wait{20000}, port_poll{200};
  std::chrono::milliseconds page_wait{20000}, page_poll{300};
};

// Step 2: closes the VELI browser of an earlier call, if one still answers on its port, and
// waits for it to go. Failures are ignored; a stop requested on `stop` ends the wait.
void ClosePreviousBrowser(const VeliSettings& settings, std::stop_token stop = {});

// The whole session (steps 2 to 9): launches the browser and registers the script, calls
// `registered` once it is, then drains the page's connection (which keeps the script registered
// for every page the portal loads) until the browser closes it or a stop is requested on `stop`.
// Throws VeliError with the texts above before `registered` (kCancelled when stopped during the
// set-up); never after it.
void OpenVeli(const VeliSettings& settings, const std::string& script, const std::function<void()>& registered,
              std::stop_token stop = {});

}  // namespace halovarde::veli
