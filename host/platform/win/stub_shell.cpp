// The window shell of a Windows build made without the WebView2 SDK: start-up fails as it does
// on a PC without the web view, so everything before the window (configuration, bundle, bridge)
// runs and is tested.
#include <stdexcept>

#include "platform/shell.h"

namespace halovarde::platform {

std::unique_ptr<Shell> CreateShell(const ShellOptions&) {
  throw std::runtime_error("the WebView2 runtime is not available");
}

}  // namespace halovarde::platform
