// Windows form of platform/installer.h: PowerShell runs the installer elevated. Not built on Linux.
#include "platform/installer.h"
#include "platform/system.h"

namespace halovarde::platform {

void StartInstaller(const std::filesystem::path& installer, const std::string& checked_bytes,
                    const std::filesystem::path& program) {
  (void)checked_bytes;  // Authenticode checks the file itself
  LaunchDetached("powershell", PowerShellArguments(installer.string(), program.string()));
}

}  // namespace halovarde::platform
