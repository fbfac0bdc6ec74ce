// The Chromium-family browser the host drives in a window of its own (the VELI portal): which
// program, which profile folder, and the platform's additions to its command line. One form per
// platform (platform/gtk/browser_linux.cpp, platform/win/browser_win.cpp). Thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halovarde::platform {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The browser to use, nullopt when none is found. Windows: the first existing of
// EdgeCandidates. Linux: the setting (environment HALOVARDE_VELI_BROWSER, else the build
// setting; a bare name is looked up on PATH) when given, else the first Chromium-family browser
// on PATH.
std::optional<std::filesystem::path> FindBrowser();

// Windows' Edge locations: ProgramFiles(x86), ProgramFiles, LOCALAPPDATA (unset ones skipped),
// each followed by \Microsoft\Edge\Application\msedge.exe. Pure: used by the Windows form.
std::vector<std::filesystem::path> EdgeCandidates(const EnvLookup& env);

// The browser's profile folder: LOCALAPPDATA (else, on Linux, XDG_DATA_HOME or
// ~/.local/share; else the temporary folder) joined with Halovarde/veli-edge.
std::filesystem::path BrowserProfileFolder();

// The platform's additions to the browser's command line. Linux: --no-sandbox when running as
// root, then the words of HALOVARDE_VELI_BROWSER_ARGS. Windows: none.
std::vector<std::string> BrowserArgs();

}  // namespace halovarde::platform
