// Boat positions from the on-board relays, the voyage and fleet maps' answers and the traffic
// around the boats (routes.h lists the endpoints).
#pragma once
#include <memory>

#include "core/context.h"
#include "core/module.h"
#include "positions/providers.h"
#include "positions/tracker.h"
#include "reference/reference_service.h"

namespace halovarde::positions {

class PositionsModule : public Module {
 public:
  // `network`: the reference network in force; `providers`: the outside sources. Both belong to
  // the App and outlive the module.
  PositionsModule(Services& services, reference::NetworkHolder& network, PositionProviders& providers)
      : services_(services), tracker_(std::make_unique<Tracker>(network, providers)) {}
  std::string_view Name() const override { return "positions"; }
  void RegisterRoutes(http::Router& router) override;
  void RegisterJobs(jobs::JobRunner& runner) override;
  // The finished demo voyage's track with its stops, and the demo boat's ingest key.
  void SeedDemo(DemoSeed& seed) override;

  Tracker& tracker() { return *tracker_; }

 private:
  Services& services_;
  std::unique_ptr<Tracker> tracker_;
};

}  // namespace halovarde::positions
