// The PowerShell command line of platform/installer.h: pure, built on every platform.
#include "platform/installer.h"

namespace halovarde::platform {

// Builds the script text with both paths passed through QuotePowerShell, so a quote inside a path
// stays part of the literal: it's becomes 'it''s'.
std::string QuotePowerShell(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::vector<std::string> PowerShellArguments(std::string_view installer, std::string_view program) {
  // -Wait holds back the later statements until the installer ends, so the program is not started
  // while it is still running.
  const std::string script = "Start-Process -FilePath " + QuotePowerShell(installer) +
                             " -ArgumentList '/S' -Verb RunAs -Wait; Start-Sleep -Seconds 1; Start-Process -FilePath " +
                             QuotePowerShell(program);
  return {"-NoProfile", "-WindowStyle", "Hidden", "-Command", script};
}

}  // namespace halovarde::platform
