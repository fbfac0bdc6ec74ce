// The voyage's journal (the boatman's events), its lock progress and progress along the route,
// the planned voyage's checks, notices, crew relay, report and tracking link (routes.h lists
// the endpoints).
#pragma once
#include "core/context.h"
#include "core/module.h"
#include "journal/journal.h"
#include "journal/providers.h"
#include "reference/reference_service.h"

namespace halovarde::journal {

class JournalModule : public Module {
 public:
  // `network`: the reference network in force (locks, berths, bridges); `providers`: the outside
  // sources. Both belong to the App and outlive the module.
  JournalModule(Services& services, reference::NetworkHolder& network, JournalProviders& providers)
      : services_(services), network_(network), providers_(providers), port_(providers) {}
  std::string_view Name() const override { return "journal"; }
  void RegisterRoutes(http::Router& router) override;
  // A day of journal on the running demo voyage, the journal and a shared link of a completed one.
  void SeedDemo(DemoSeed& seed) override;
  // What the voyages write their start and end through (lives as long as the module).
  voyages::VoyageJournal& voyage_journal() { return port_; }

 private:
  Services& services_;
  reference::NetworkHolder& network_;
  JournalProviders& providers_;
  VoyageJournalPort port_;
};

}  // namespace halovarde::journal
