// A stand-in for the VELI browser, started by the host as the real one is: writes its arguments,
// one a line, to the file HALOVARDE_FAKE_BROWSER_ARGS names, then, unless NO_PORT is set, the
// DevTools port file (port HALOVARDE_FAKE_BROWSER_PORT, browser path /devtools/browser/B1) into
// the folder of its --user-data-dir= argument.
#include <fstream>
#include <string>

#include "common/files.h"
#include "platform/system.h"

using namespace halovarde;

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::CommandLine(argc, argv);
  std::string lines, profile;
  for (std::size_t i = 1; i < args.size(); ++i) {
    lines += args[i] + "\n";
    if (args[i].starts_with("--user-data-dir=")) profile = args[i].substr(16);
  }
  WriteFileAtomically(PathFromUtf8(platform::Env("HALOVARDE_FAKE_BROWSER_ARGS").value_or("args")), lines);
  if (platform::Env("NO_PORT")) return 0;
  WriteFileAtomically(PathFromUtf8(profile) / "DevToolsActivePort",
                      platform::Env("HALOVARDE_FAKE_BROWSER_PORT").value_or("0") + "\n/devtools/browser/B1\n");
  return 0;
}
