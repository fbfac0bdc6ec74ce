// The platform-neutral part of platform/browser.h.
#include "platform/browser.h"

#include "common/files.h"

namespace halovarde::platform {

std::vector<std::filesystem::path> EdgeCandidates(const EnvLookup& env) {
  std::vector<std::filesystem::path> out;
  // The order of the variables is the order of preference in the result; the paths are not checked
  // for existence here.
  for (const char* var : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
    if (auto base = env(var)) out.push_back(PathFromUtf8(*base + "\\Microsoft\\Edge\\Application\\msedge.exe"));
  }
  return out;
}

}  // namespace halovarde::platform
