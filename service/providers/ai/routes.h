// The organisation's AI spending, shared by every AI feature.
#pragma once
#include "core/http/router.h"

namespace halovarde::providers {

class AiService;

// GET /api/ai/usage → spent_cents, budget_cents, percent_used, exceeded, halvi_cents,
//                     analysis_cents, remaining_cents
// GET /api/ai/usage/history?days=30|90|365&limit=200 → by_usage, monthly, calls
void RegisterAiUsageRoutes(http::Router& router, AiService& ai);

}  // namespace halovarde::providers
