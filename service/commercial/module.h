// The commercial subsystem: the organisation's partners (shippers, receivers, commissioners).
#pragma once
#include "core/module.h"

namespace halovarde::commercial {

class CommercialModule : public Module {
 public:
  std::string_view Name() const override { return "commercial"; }
  void RegisterRoutes(http::Router& router) override;
  // The shipowner's partners, in a fresh demo only.
  void SeedDemo(DemoSeed& seed) override;
};

}  // namespace halovarde::commercial
