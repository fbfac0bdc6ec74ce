// The fleet register: boats, engines and their readings, consumption, the register look-up,
// positions, the used-oil log and equipment.
#pragma once
#include "core/module.h"
#include "fleet/providers.h"

namespace halovarde::fleet {

class FleetModule : public Module {
 public:
  // `providers`: what the fleet reads from elsewhere (providers.h); owned by the App, which
  // outlives the module. Nothing plugged in means "not available".
  explicit FleetModule(FleetProviders& providers) : providers_(providers) {}
  std::string_view Name() const override { return "fleet"; }
  void RegisterRoutes(http::Router& router) override;
  void RegisterJobs(jobs::JobRunner& runner) override;
  // The shipowner's boats with their engines, readings, equipment and used-oil log, when the
  // demo has none yet.
  void SeedDemo(DemoSeed& seed) override;

 private:
  FleetProviders& providers_;
};

}  // namespace halovarde::fleet
