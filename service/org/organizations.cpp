/*
 * Stores organisations and their system roles. Creating one checks the input, inserts the row and
 * then adds the roles through EnsureSystemRoles, which can also be run alone on an older
 * organisation. Nothing here opens a transaction, so a caller that needs these writes to stand or
 * fall together must open one around them, as create-org does.
 */
#include "org/organizations.h"

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "org/permissions.h"

namespace halovarde::org {

std::string CreateOrganization(db::Connection& conn, const NewOrganization& org) {
  http::FieldErrors errors;
  if (org.name.find_first_not_of(" \t") == std::string::npos) errors.Add("name", http::field_message::Required());
  if (org.name.size() > 200) errors.Add("name", "200 caractères au maximum.");
  if (!IsOrganizationType(org.type)) errors.Add("type", http::field_message::NotAllowed());
  // Throws with every problem collected above at once, before anything is written.
  errors.ThrowIfAny();
  std::string id = org.id.empty() ? NewUuid() : org.id, now = NowIso();
  conn.Query("INSERT INTO organizations (id, name, type, default_locale, suspended, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, FALSE, ?, ?)",
             {id, org.name, org.type, org.default_locale, now, now});
  EnsureSystemRoles(conn, id);
  return id;
}

void EnsureSystemRoles(db::Connection& conn, const std::string& org_id) {
  std::string now = NowIso();
  for (const auto& base : BaseRoles()) {
    // Roles are matched by system_code, not by name, so a role whose name was changed is not
    // created twice. A role already present is left as it is, and new wording in BaseRoles() does
    // not reach it.
    bool present = !conn.Query("SELECT 1 FROM roles WHERE organization_id = ? AND system_code = ?", {org_id, base.code})
                        .empty();
    if (present) continue;
    // The base permissions are not stored: they are locked in code and always granted.
    conn.Query("INSERT INTO roles (id, organization_id, name, slug, description, is_system, system_code, created_at, "
               "updated_at) VALUES (?, ?, ?, ?, ?, TRUE, ?, ?, ?)",
               {NewUuid(), org_id, base.name, base.slug, base.description, base.code, now, now});
  }
}

std::optional<OrganizationRecord> FindOrganization(db::Connection& conn, const std::string& org_id) {
  auto rows = conn.Query(
                      "SELECT id, name, type, default_locale, country_code, timezone, suspended FROM organizations "
                      "WHERE id = ?",
                      {org_id})
                  .rows;
  if (rows.empty()) return std::nullopt;
  const auto& r = rows[0];
  // Filled by position: the values must follow the order of the fields in OrganizationRecord.
  return OrganizationRecord{
      r["id"].AsString(),           r["name"].AsString(),     r["type"].AsString(),   r["default_locale"].AsString(),
      r["country_code"].AsString(), r["timezone"].AsString(), r["suspended"].AsBool()};
}

void SetSuspended(db::Connection& conn, const std::string& org_id, bool suspended) {
  std::string now = NowIso();
  // Lifting a suspension clears its date, and suspending again replaces it. An unknown id matches
  // no row and raises no error here.
  conn.Query("UPDATE organizations SET suspended = ?, suspended_at = ?, updated_at = ? WHERE id = ?",
             {suspended, suspended ? db::Value(now) : db::Value(nullptr), now, org_id});
}

}  // namespace halovarde::org
