// The logbook's days as the service builds and answers them: a day rebuilt from the boat's voyage
// journals (navigation, loading and unloading) and crew sessions (one line per member), the
// answer of a day with its violations, and the canonical content its signature fingerprints.
#pragma once
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <string>

#include "core/db/database.h"
#include "logbook/activity.h"

namespace halovarde::logbook {

struct Rebuilt {
  int voyages = 0;  // voyages that ran on the day
  int navigation_minutes = 0;
};

// Recomputes the boat's day from the voyages and the sessions: its minutes, and its lines built
// from the sessions (lines added or corrected by hand are kept, and a member who has one gets no
// second). A missing day is created when `create` is set or when the day had any activity. The
// caller refuses a signed day before; a signed day is left as it is.
Rebuilt RebuildDay(db::Connection& conn, const std::string& org, const std::string& boat, const std::string& date,
                   bool create);

// The boat's navigation on the day, from its voyages' journals, as merged minute ranges.
std::vector<Range> NavigationRanges(db::Connection& conn, const std::string& org, const std::string& boat,
                                    const std::string& date);

// Rebuilds each local day the span touches (created when it had activity), signed ones left.
void RebuildSpan(db::Connection& conn, const std::string& org, const std::string& boat, const Span& span);
// Throws ApiError 409 LOGBOOK_DAY_SIGNED when a day of the boat the span touches is signed.
void RefuseSignedDays(db::Connection& conn, const std::string& org, const std::string& boat, const Span& span);
// Throws ApiError 409 LOGBOOK_DAY_SIGNED for a signed day row.
void RefuseIfSigned(const db::Row& day);

// The boat's days between two dates included, newest first, as the logbook answers them.
boost::json::array DaysAnswer(db::Connection& conn, const std::string& org, const std::string& boat,
                              const std::string& from, const std::string& to);
boost::json::object DayAnswer(db::Connection& conn, const std::string& org, const db::Row& day);

// The day and its crew in a fixed order, as its signature's fingerprint covers them.
boost::json::object CanonicalContent(db::Connection& conn, const db::Row& day);

// Minute ranges to and from their stored JSON ([{from_min, to_min}]); unreadable members are
// skipped.
std::vector<Range> RangesFromJson(const std::string& text);
boost::json::array RangesJson(const std::vector<Range>& ranges);

}  // namespace halovarde::logbook
