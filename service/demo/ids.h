// Fixed ids of the demo data set, shared by the subsystems that seed it and by tests and
// scripts that look for the demo records. Header only: a subsystem includes it without linking
// anything.
#pragma once

namespace halovarde::demo {

// The demo organisations: a shipowner with an accountant firm and a charterer beside it.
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
