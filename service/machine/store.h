// The machine tables: the organisation's remote-support consent and the desktop PCs as their
// heartbeats describe them. Named statements with bound parameters; times are stored ISO texts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/db/database.h"

namespace halovarde::machine::store {

struct Consent {
  bool allowed = false;                   // false until the organisation decides
  std::optional<std::string> decided_at;  // nothing until then
};

struct PcCounts {
  std::int64_t known = 0;   // PCs seen since `known_since`
  std::int64_t active = 0;  // of those, seen since `active_since` with the agent running and the local consent given
};

// What one heartbeat reports; absent texts are stored as null.
struct Heartbeat {
  std::optional<std::string> hostname, app_version, attached_boat_id, rustdesk_id;
  std::string managed_by;
  bool active = false, local = false;
};

Consent FindConsent(db::Connection& conn, const std::string& organization_id);
// Records the decision, replacing an earlier one.
void SaveConsent(db::Connection& conn, const std::string& organization_id, bool allowed, const std::string& decided_at,
                 const std::string& decided_by);

PcCounts CountPcs(db::Connection& conn, const std::string& organization_id, const std::string& known_since,
                  const std::string& active_since);
// Updates the PC's row (organisation, device key), or creates it first seen at `seen_at`.
void RecordHeartbeat(db::Connection& conn, const std::string& organization_id, const std::string& device_key,
                     const Heartbeat& beat, const std::string& user_id, const std::string& seen_at);

}  // namespace halovarde::machine::store
