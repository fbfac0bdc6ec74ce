// The machine subsystem: the desktop PCs' remote-support consent and heartbeats, and the release
// catalogue they update from.
#pragma once
#include <filesystem>

#include "core/module.h"

namespace halovarde::machine {

class MachineModule : public Module {
 public:
  // `releases_dir`: the folder of the release catalogue (see releases.h).
  explicit MachineModule(std::filesystem::path releases_dir) : releases_dir_(std::move(releases_dir)) {}
  std::string_view Name() const override { return "machine"; }
  void RegisterRoutes(http::Router& router) override;

 private:
  std::filesystem::path releases_dir_;
};

}  // namespace halovarde::machine
