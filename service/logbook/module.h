// The regulatory logbook and the crew's working time: logbook days per boat and local date, crew
// sessions with their members and pauses, and the hours drawn from them (routes.h lists the
// endpoints). The days fill themselves from the voyages' journals when a voyage ends and from
// the sessions when they change.
#pragma once
#include "core/context.h"
#include "core/module.h"
#include "journal/providers.h"
#include "org/users.h"

namespace halovarde::logbook {

class LogbookModule : public Module {
 public:
  // `confirmation`: checks a signer's own password (the session subsystem's); outlives the module.
  LogbookModule(Services& services, org::PasswordConfirmation& confirmation)
      : services_(services), confirmation_(confirmation) {}
  std::string_view Name() const override { return "logbook"; }
  void RegisterRoutes(http::Router& router) override;
  // A month of days for two demo boats (one signed, one with a violation), a session history
  // with a relay and pauses, and a session open today.
  void SeedDemo(DemoSeed& seed) override;
  // Fills the days a voyage covered once its end is recorded (the journal tells it).
  journal::VoyageEndListener& voyage_end_listener() { return voyage_end_; }

 private:
  class VoyageEnd : public journal::VoyageEndListener {
   public:
    void VoyageEnded(db::Connection& conn, const std::string& org, const std::string& voyage_id) override;
  };

  Services& services_;
  org::PasswordConfirmation& confirmation_;
  VoyageEnd voyage_end_;
};

}  // namespace halovarde::logbook
