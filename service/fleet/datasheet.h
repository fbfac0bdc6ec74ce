// Reading a boat's data sheet (PDF) with the AI provider, to prefill the boat form.
//
//   POST /api/boats/analyze   boat:create or boat:update   multipart `file` (a PDF, ≤ 25 MB)
//     → 200 {extracted: {name, eni, mmsi, boat_type, construction_year, length_overall_m,
//              beam_overall_m, draft_max_m, deadweight_tonnage_t, home_port,
//              engine: {brand, power_kw}, cargo_capacity_table: [{tirant_eau_m, vrac_t,
//              cereales_t, farine_t, ferrailles_t}] | null, notes},
//            ai_analysis_id, source_document_url}
//     Every member is present; what the document does not give (or gives in a form the boat
//     record refuses: a 7-digit ENI, an unknown type…) is null.
//     Failures carry error.message: 422 UNSUPPORTED_FILE_TYPE / PDF_UNREADABLE, 503
//     AI_NOT_CONFIGURED, 402 AI_BUDGET_EXCEEDED, 502 AI_UNAVAILABLE / AI_BAD_ANSWER.
//
// The PDF is kept in the file store (its address is the `source_document_url` a boat created
// from the analysis records); the call counts against the organisation's AI budget.
#pragma once
#include <boost/json/object.hpp>

#include "core/http/router.h"

namespace halovarde::providers {
class AiService;
}

namespace halovarde::fleet {

// The extracted members from the model's JSON answer, each checked against the boat record's
// rules (exposed for tests).
boost::json::object SanitiseExtraction(const boost::json::object& answer);

void RegisterDatasheetRoutes(http::Router& router, providers::AiService& ai);

}  // namespace halovarde::fleet
