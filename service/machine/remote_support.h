// The organisation's remote-support consent and the desktop PCs' heartbeats.
//   GET  /api/organization/remote-support  → allowed, pcs, pcs_active, decided_at
//   PUT  /api/organization/remote-support  {allowed}            (organization:update)
//   POST /api/devices/desktop-heartbeat    {hostname, app_version, attached_boat_id, rustdesk_id,
//        remote_support_active, remote_support_local, managed_by} → remote_support_allowed
#pragma once
#include <chrono>

#include "core/http/router.h"

namespace halovarde::machine {

// A PC counts among `pcs` while it has sent a heartbeat within this period…
inline constexpr std::chrono::hours kKnownPcWindow{24 * 90};
// …and among `pcs_active` when its last heartbeat is this recent (three missed heartbeats of five
// minutes make it inactive) and it reported the agent running with the local consent given.
inline constexpr std::chrono::minutes kActivePcWindow{15};

void RegisterRemoteSupportRoutes(http::Router& router);

}  // namespace halovarde::machine
