// Organisations (the tenants) and their system roles.
#pragma once
#include <optional>
#include <string>

#include "core/db/database.h"

namespace halovarde::org {

struct NewOrganization {
  std::string name;
  std::string type;  // shipowner, cabinet_comptable, affreteur
  std::string default_locale = "fr";
  std::string id;  // empty: a new UUID
};

// Creates the organisation with its system roles and returns its id. Throws ApiError 422 for a
// blank name or an unknown type.
std::string CreateOrganization(db::Connection& conn, const NewOrganization& org);

// Creates the system roles the organisation lacks (one per base role); safe to repeat.
void EnsureSystemRoles(db::Connection& conn, const std::string& org_id);

struct OrganizationRecord {
  std::string id, name, type, default_locale, country_code, timezone;
  bool suspended = false;
};
std::optional<OrganizationRecord> FindOrganization(db::Connection& conn, const std::string& org_id);

// A suspended organisation's members are refused at once: their access tokens stop working and
// their refresh answers 403. The route that suspends queues live::SessionsChanged(org_id), so the
// members' live sockets close at once (otherwise at their next periodic check).
void SetSuspended(db::Connection& conn, const std::string& org_id, bool suspended);

}  // namespace halovarde::org
