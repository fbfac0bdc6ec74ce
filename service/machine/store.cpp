/*
 * Holds the SQL for the consent and the PC rows and binds the callers' values to it. Both writes
 * insert or update: the consent has one row per organisation, a PC one per organisation and device
 * key, so a repeated write replaces values and adds no row. Values are bound by position, so each
 * argument list must keep the order of the question marks in its statement.
 */
#include "machine/store.h"

namespace halovarde::machine::store {
namespace {

constexpr const char* kFindConsent =
    "SELECT allowed, decided_at FROM organization_remote_support WHERE organization_id = ?";
// `excluded` is the row that could not be inserted, so the new decision, its time and its author
// replace the old ones together.
constexpr const char* kSaveConsent =
    "INSERT INTO organization_remote_support (organization_id, allowed, decided_at, decided_by) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (organization_id) DO UPDATE SET allowed = excluded.allowed, decided_at = excluded.decided_at, "
    "decided_by = excluded.decided_by";

// The WHERE clause limits both counts to known PCs, so `active` cannot exceed `pcs`. SUM over no
// rows is null, which COALESCE turns into 0.
constexpr const char* kCountPcs =
    "SELECT COUNT(*) AS pcs, "
    "COALESCE(SUM(CASE WHEN last_seen_at >= ? AND remote_support_active AND remote_support_local THEN 1 ELSE 0 END), 0) "
    "AS active FROM desktop_devices WHERE organization_id = ? AND last_seen_at >= ?";

// A PC already known keeps its first_seen_at.
constexpr const char* kRecordHeartbeat =
    "INSERT INTO desktop_devices (organization_id, device_key, hostname, app_version, attached_boat_id, "
    "rustdesk_id, remote_support_active, remote_support_local, managed_by, last_user_id, last_seen_at, "
    "first_seen_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (organization_id, device_key) DO UPDATE SET hostname = excluded.hostname, "
    "app_version = excluded.app_version, attached_boat_id = excluded.attached_boat_id, "
    "rustdesk_id = excluded.rustdesk_id, remote_support_active = excluded.remote_support_active, "
    "remote_support_local = excluded.remote_support_local, managed_by = excluded.managed_by, "
    "last_user_id = excluded.last_user_id, last_seen_at = excluded.last_seen_at";

}  // namespace

Consent FindConsent(db::Connection& conn, const std::string& org) {
  auto r = conn.Query(kFindConsent, {org});
  // No row means that no decision was taken: the default is not allowed, with no date.
  if (r.empty()) return {};
  return {.allowed = r.rows[0]["allowed"].AsBool(), .decided_at = r.rows[0]["decided_at"].AsOptString()};
}

void SaveConsent(db::Connection& conn, const std::string& org, bool allowed, const std::string& decided_at,
                 const std::string& decided_by) {
  conn.Query(kSaveConsent, {org, allowed, decided_at, decided_by});
}

PcCounts CountPcs(db::Connection& conn, const std::string& org, const std::string& known_since,
                  const std::string& active_since) {
  // active_since comes first because its question mark stands in the SELECT list, ahead of the two
  // in the WHERE clause. A count without grouping gives one row even for no PCs, so rows[0]
  // exists.
  auto r = conn.Query(kCountPcs, {active_since, org, known_since});
  return {.known = r.rows[0]["pcs"].AsInt(), .active = r.rows[0]["active"].AsInt()};
}

void RecordHeartbeat(db::Connection& conn, const std::string& org, const std::string& device_key,
                     const Heartbeat& beat, const std::string& user_id, const std::string& seen_at) {
  // seen_at is bound twice, for last_seen_at and first_seen_at; an update changes only the former.
  // Absent texts overwrite too: a heartbeat without a boat clears the one stored before.
  conn.Query(kRecordHeartbeat, {org, device_key, beat.hostname, beat.app_version, beat.attached_boat_id,
                                beat.rustdesk_id, beat.active, beat.local, beat.managed_by, user_id, seen_at, seen_at});
}

}  // namespace halovarde::machine::store
