// Voyages, their stops and their planned itinerary (routes.h lists the endpoints).
#pragma once
#include <memory>

#include "core/context.h"
#include "core/module.h"
#include "fleet/providers.h"
#include "voyages/providers.h"

namespace halovarde::voyages {

class VoyagesModule : public Module {
 public:
  // `ports`: the reference network to plan on and the outside sources (providers.h); both
  // outlive the module.
  VoyagesModule(Services& services, VoyagePorts ports) : services_(services), ports_(ports) {}
  std::string_view Name() const override { return "voyages"; }
  // The voyage, stop and itinerary routes, and the itinerary job on the services' runner.
  void RegisterRoutes(http::Router& router) override;
  // Past, running and planned voyages of the shipowner, when the demo has none yet.
  void SeedDemo(DemoSeed& seed) override;
  // What the voyages tell the fleet's consumption model: each boat's completed voyages with
  // their readings (for the fleet's ports).
  static std::shared_ptr<fleet::ConsumptionObservations> ConsumptionObservations();

 private:
  Services& services_;
  VoyagePorts ports_;
};

}  // namespace halovarde::voyages
