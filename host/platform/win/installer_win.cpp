// Windows form of platform/installer.h: Authenticode, then PowerShell (by its full path) runs
// the installer elevated.
#include "common/files.h"
#include "platform/installer.h"
#include "platform/system.h"
#include "platform/win/authenticode_win.h"
#include "platform/win/unicode_win.h"

#ifndef HALOVARDE_INSTALLER_PUBLISHER
#define HALOVARDE_INSTALLER_PUBLISHER "Halovarde"
#endif

namespace halovarde::platform {

InstallerCheck PlatformInstallerCheck() {
  return [](const std::filesystem::path& installer) {
    return win::VerifyAuthenticode(installer, win::Wide(HALOVARDE_INSTALLER_PUBLISHER), win::SystemTrust);
  };
}

void StartInstaller(const std::filesystem::path& installer, const std::string& checked_bytes,
                    const std::filesystem::path& program) {
  (void)checked_bytes;  // the checked file itself stays locked against writers until the host ends
  LaunchDetached(win::PowerShellPath(), PowerShellArguments(Utf8FromPath(installer), Utf8FromPath(program)));
}

}  // namespace halovarde::platform
