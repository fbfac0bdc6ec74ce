// Starting a checked installer: the one step of an update that differs per platform
// (platform/gtk/installer_linux.cpp, platform/win/installer_win.cpp). Thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::platform {

// The platform's own check of a downloaded installer, run in its place of the Ed25519 signature
// when not empty: answers the installer's bytes as checked, or throws bridge::CommandError with a
// refusal. Linux: empty (the Ed25519 signature of update/installer.h decides). Windows:
// Authenticode, trusted by the system and signed by the publisher of the build setting
// HALOVARDE_INSTALLER_PUBLISHER; the file stays open for reading only, so nobody can change,
// rename or delete it between the check and the run (until the host ends).
using InstallerCheck = std::function<std::string(const std::filesystem::path& installer)>;
InstallerCheck PlatformInstallerCheck();

// Runs the installer silently ("/S"), waits for it, pauses one second and starts `program`; all
// of it detached from the host. `checked_bytes` are the installer's bytes as checked. Linux: they
// are written to a private copy (a new folder of mode 0700 in the temporary folder), so a file
// replaced after the check is never run, and the copy goes through LaunchSequence. Windows:
// PowerShell, by its full path in the system folder, with PowerShellArguments (elevated).
// Throws std::runtime_error.
void StartInstaller(const std::filesystem::path& installer, const std::string& checked_bytes,
                    const std::filesystem::path& program);

// Wraps `text` in single quotes for PowerShell, doubling every single quote inside.
std::string QuotePowerShell(std::string_view text);

// "-NoProfile", "-WindowStyle", "Hidden", "-Command", then the script starting the installer
// elevated and silent, waiting, sleeping one second and starting `program`.
std::vector<std::string> PowerShellArguments(std::string_view installer, std::string_view program);

}  // namespace halovarde::platform
