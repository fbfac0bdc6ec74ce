// The voyage report: its header data, readings, cargo, locks and journal as a document.
#pragma once
#include <boost/json/object.hpp>

#include <vector>

#include "core/db/value.h"
#include "core/documents/document.h"

namespace halovarde::journal {

struct ReportLock {
  std::string name, waterway, passed_at;  // passed_at "" when not passed
};

// `voyage`: the voyage as answered; `events`: the journal in order (rows); `locks`: the planned
// locks in route order.
documents::Document VoyageReport(const boost::json::object& voyage, const std::vector<db::Row>& events,
                                 const std::vector<ReportLock>& locks);

// "18/12/2026 08:00" in UTC from an ISO-8601 instant; "—" when empty.
std::string ReportInstant(const std::string& iso);

}  // namespace halovarde::journal
