// The demo data set: a shipowner with an accountant firm and a charterer beside it. Each
// subsystem adds its believable records here so `make run` shows a living system.
#pragma once
#include <string>
#include <vector>

#include "core/db/database.h"

namespace halovarde::demo {

// Creates the demo organisations once, with one member per base role at the shipowner and one at
// each organisation beside it, and prints their sign-ins. Passwords are generated and printed
// once, or read from standard input (`--password-stdin`, the same for every demo member). A
// second run changes nothing, except with `--reset-passwords` or `--password-stdin`, which set
// the demo members' passwords anew. Returns an exit code.
int SeedDemo(db::Database& database, const std::vector<std::string>& args);

// Fixed ids so tests and scripts can find the demo records.
inline constexpr const char* kShipownerId = "00000000-0000-4000-8000-000000000001";
inline constexpr const char* kAccountantFirmId = "00000000-0000-4000-8000-000000000002";
inline constexpr const char* kCharterId = "00000000-0000-4000-8000-000000000003";

// The shipowner's fleet: three motor vessels, a pusher and two barges.
inline constexpr const char* kBoatVaillantId = "00000000-0000-4000-8000-000000000201";  // 110 m, 2 engines
inline constexpr const char* kBoatConflansId = "00000000-0000-4000-8000-000000000202";  // Freycinet
inline constexpr const char* kBoatMarieJoId = "00000000-0000-4000-8000-000000000203";
inline constexpr const char* kBoatOiseId = "00000000-0000-4000-8000-000000000204";      // pusher
inline constexpr const char* kBargeSeine12Id = "00000000-0000-4000-8000-000000000205";
inline constexpr const char* kBargeSeine14Id = "00000000-0000-4000-8000-000000000206";
// The main engine of Le Vaillant (port side).
inline constexpr const char* kEngineVaillantPortId = "00000000-0000-4000-8000-000000000211";

}  // namespace halovarde::demo
