// What the journal reads from outside sources, plugged in at start-up (or by a test, through
// App::ports) before the service answers requests. Nothing plugged in: notices are not offered
// (`enabled` false, no items), and progress follows the positions recorded on the events.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace halovarde::journal {

// One notice to skippers in force on a fairway.
struct Notice {
  std::string header_id, section_id, number, title, country_code, country;
  std::vector<std::string> fairways;
  std::string date_start, date_end;  // ISO-8601 dates; an end in year 9000 or later: open-ended
};

struct NoticeDigest {
  std::string status = "open";  // "open", "restricted", "blocked": the worst over the fairways
  std::vector<Notice> items;
};

// Notices to skippers. Called during a request: answer from a cache, quickly, and never throw
// for network trouble (nothing in force: an "open" digest without items).
class NoticesSource {
 public:
  virtual ~NoticesSource() = default;
  // The notices in force on `fairways` (waterway names), texts in `lang` (two letters).
  virtual NoticeDigest InForce(const std::vector<std::string>& fairways, const std::string& lang) = 0;
};

// Told when a voyage's end is recorded (the logbook fills the days the voyage covered), in the
// request's transaction, after the end event is written.
class VoyageEndListener {
 public:
  virtual ~VoyageEndListener() = default;
  virtual void VoyageEnded(db::Connection& conn, const std::string& org, const std::string& voyage_id) = 0;
};

// The voyage's track as the position subsystem keeps it: its plausible fixes in time order, the
// speed over ground smoothed over the last minute and the last heading. Read in the request's
// transaction. Absent, or an empty track: progress reads the positions recorded on the events.
class TrackSource {
 public:
  struct Point {
    double latitude = 0, longitude = 0;
    std::string at;  // ISO-8601 UTC
  };
  struct Track {
    std::vector<Point> points;
    std::optional<double> speed_knots, heading_deg;
  };
  virtual ~TrackSource() = default;
  virtual Track VoyageTrack(db::Connection& conn, const std::string& org, const std::string& voyage_id) = 0;
};

struct JournalProviders {
  std::shared_ptr<NoticesSource> notices;
  // Owned by the App (the logbook's module); nothing plugged in: nobody is told.
  VoyageEndListener* voyage_end = nullptr;
  std::shared_ptr<TrackSource> track;
};

}  // namespace halovarde::journal
