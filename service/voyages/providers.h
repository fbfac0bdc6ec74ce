// What the voyages read from outside sources and from other subsystems that may be absent, behind
// small interfaces plugged in at start-up (or by a test, through App::ports) before the service
// answers requests. Nothing plugged in means "no data": the
// hydrometeo answer says so in its body (`available` false and a French `message`).
#pragma once
#include <boost/json/array.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "reference/model.h"
#include "reference/reference_service.h"

namespace halovarde::voyages {

// The latest measure of a gauging station.
struct StationMeasure {
  std::optional<double> value;
  std::string unit;         // "m", "m3/s"
  std::string measured_at;  // ISO-8601 UTC
  bool stale = false;       // older than the source considers current
  std::optional<int> alarm_status;  // -2 … 2
};

// Water levels and discharges. Called during a request: answer from a cache, quickly, and never
// throw for network trouble (nothing: no measure).
class HydrometeoSource {
 public:
  virtual ~HydrometeoSource() = default;
  // `measure` is "level" or "discharge".
  virtual std::optional<StationMeasure> Latest(const reference::GaugingStation& station, const std::string& measure) = 0;
};

// The references of the records a voyage can be created from (transport contracts, missions),
// owned by the subsystems that keep them. Absent (no such subsystem): none is known.
class SourceReferences {
 public:
  virtual ~SourceReferences() = default;
  // The record's reference when `id` is one of the organisation's records and has one.
  // Read in the request's transaction.
  virtual std::optional<std::string> ContractReference(db::Connection& conn, const std::string& org,
                                                       const std::string& id) = 0;
  virtual std::optional<std::string> MissionReference(db::Connection& conn, const std::string& org,
                                                      const std::string& id) = 0;
};

struct VoyageProviders {
  std::shared_ptr<HydrometeoSource> hydrometeo;
  std::shared_ptr<SourceReferences> source_references;
};

// The voyage's journal, kept by the subsystem that owns the events: the voyages write their
// start and end events through it and read the event types for the end rule. Called in the
// request's transaction.
class VoyageJournal {
 public:
  virtual ~VoyageJournal() = default;
  struct PhaseEvent {
    std::string type;  // "voyage_start" or "voyage_end"
    std::string at;    // ISO-8601, the confirmed instant
    std::optional<double> fuel, main_hours;
    boost::json::array engine_readings;  // {boat_engine_id, label, hours}
    std::string created_by;              // user id
  };
  virtual void RecordPhase(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                           const PhaseEvent& event) = 0;
  // The live event types in journal order.
  virtual std::vector<std::string> EventTypes(db::Connection& conn, const std::string& org,
                                              const std::string& voyage_id) = 0;
};

// What the voyages are given at wiring: the reference network to plan on and look up in, and
// the outside sources, and the journal. All belong to the App and outlive every request.
struct VoyagePorts {
  reference::NetworkHolder& network;
  VoyageProviders& providers;
  VoyageJournal& journal;
};

}  // namespace halovarde::voyages
