// The shell subsystem: the small reads behind the client's navigation.
#pragma once
#include "core/module.h"

namespace halovarde::shell {

class ShellModule : public Module {
 public:
  std::string_view Name() const override { return "shell"; }
  void RegisterRoutes(http::Router& router) override;
};

}  // namespace halovarde::shell
