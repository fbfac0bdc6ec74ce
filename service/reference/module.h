// The waterway reference inside the service: the network held in memory, its read endpoints
// (reference_routes.h) and the `load-reference` command (reference_service.h).
#pragma once
#include "core/context.h"
#include "core/module.h"
#include "reference/reference_service.h"

namespace halovarde::reference {

class ReferenceModule : public Module {
 public:
  explicit ReferenceModule(Services& services) : services_(services) {}
  std::string_view Name() const override { return "reference"; }
  // Loads the network from the reference tables, then declares the read endpoints.
  void RegisterRoutes(http::Router& router) override;

  // The network in force, for the subsystems that plan or look up (given to them at wiring).
  NetworkHolder& network() { return network_; }

 private:
  Services& services_;
  NetworkHolder network_;
};

}  // namespace halovarde::reference
