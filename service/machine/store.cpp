#include "machine/store.h"

namespace halovarde::machine::store {
namespace {

constexpr const char* kFindConsent =
    "SELECT allowed, decided_at FROM organization_remote_support WHERE organization_id = ?";
constexpr const char* kUpdateConsent =
    "UPDATE organization_remote_support SET allowed = ?, decided_at = ?, decided_by = ? WHERE organization_id = ?";
constexpr const char* kInsertConsent =
    "INSERT INTO organization_remote_support (organization_id, allowed, decided_at, decided_by) VALUES (?, ?, ?, ?)";

constexpr const char* kCountPcs =
    "SELECT COUNT(*) AS pcs, "
    "COALESCE(SUM(CASE WHEN last_seen_at >= ? AND remote_support_active AND remote_support_local THEN 1 ELSE 0 END), 0) "
    "AS active FROM desktop_devices WHERE organization_id = ? AND last_seen_at >= ?";

constexpr const char* kUpdateDevice =
    "UPDATE desktop_devices SET hostname = ?, app_version = ?, attached_boat_id = ?, rustdesk_id = ?, "
    "remote_support_active = ?, remote_support_local = ?, managed_by = ?, last_user_id = ?, last_seen_at = ? "
    "WHERE organization_id = ? AND device_key = ?";
constexpr const char* kInsertDevice =
    "INSERT INTO desktop_devices (organization_id, device_key, hostname, app_version, attached_boat_id, "
    "rustdesk_id, remote_support_active, remote_support_local, managed_by, last_user_id, last_seen_at, "
    "first_seen_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

}  // namespace

Consent FindConsent(db::Connection& conn, const std::string& org) {
  auto r = conn.Query(kFindConsent, {org});
  if (r.empty()) return {};
  return {.allowed = r.rows[0]["allowed"].AsBool(), .decided_at = r.rows[0]["decided_at"].AsOptString()};
}

void SaveConsent(db::Connection& conn, const std::string& org, bool allowed, const std::string& decided_at,
                 const std::string& decided_by) {
  if (conn.Query(kUpdateConsent, {allowed, decided_at, decided_by, org}).affected == 0)
    conn.Query(kInsertConsent, {org, allowed, decided_at, decided_by});
}

PcCounts CountPcs(db::Connection& conn, const std::string& org, const std::string& known_since,
                  const std::string& active_since) {
  auto r = conn.Query(kCountPcs, {active_since, org, known_since});
  return {.known = r.rows[0]["pcs"].AsInt(), .active = r.rows[0]["active"].AsInt()};
}

void RecordHeartbeat(db::Connection& conn, const std::string& org, const std::string& device_key,
                     const Heartbeat& beat, const std::string& user_id, const std::string& seen_at) {
  const db::Params values{beat.hostname, beat.app_version, beat.attached_boat_id, beat.rustdesk_id, beat.active,
                          beat.local,    beat.managed_by,  user_id,               seen_at};
  db::Params update = values;
  update.insert(update.end(), {org, device_key});
  if (conn.Query(kUpdateDevice, update).affected > 0) return;
  db::Params insert{org, device_key};
  insert.insert(insert.end(), values.begin(), values.end());
  insert.emplace_back(seen_at);
  conn.Query(kInsertDevice, insert);
}

}  // namespace halovarde::machine::store
