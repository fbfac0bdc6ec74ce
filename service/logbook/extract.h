// The logbook's extract for a boat and a period, as a document: per day its mode, navigation and
// cargo time, crew with work, rest and rest ranges, boarding and leaving, service book numbers,
// violations and signature.
#pragma once
#include <string>

#include "core/db/database.h"
#include "core/documents/document.h"

namespace halovarde::logbook {

documents::Document LogbookExtract(db::Connection& conn, const std::string& org, const std::string& boat,
                                   const std::string& from, const std::string& to);

}  // namespace halovarde::logbook
