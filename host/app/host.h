// The host's running state shared by the commands and facilities. Filled in start-up order:
// the bridge first, the configuration on its own thread, then the shell.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/config.h"
#include "bridge/bridge.h"
#include "bridge/capability.h"
#include "bridge/kv_store.h"
#include "platform/shell.h"

namespace halovarde::app {

struct Host {
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  // Stops and joins the bridge's workers before any member goes away.
  ~Host() {
    if (bridge) bridge->Shutdown();
  }

  std::unique_ptr<bridge::Bridge> bridge;
  std::optional<AppConfig> config;
  std::optional<bridge::FolderScope> folders;
  std::optional<bridge::OriginScope> origins;
  std::optional<bridge::KvStore> store;
  std::unique_ptr<platform::Shell> shell;
  std::vector<std::string> argv;  // for process.restart

  // Runs on the main thread (through the shell once it exists).
  void Post(std::function<void()> task);
};

// Registers the shell facilities, in order: opener, process, key-value store, outgoing HTTP,
// file system, then paths, application information and the protected store.
void RegisterFacilities(Host& host);
// Registers the five commands of the command surface.
void RegisterCommands(Host& host);

}  // namespace halovarde::app
