// The permission catalogue and the base roles. A permission code is a resource, ":" and an
// action ("voyage:start"). Every organisation gets one system role per base role; a system
// role's base permissions are locked (always granted, whatever its stored list says), and an
// administrator may add others to it or build custom roles.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::org {

struct PermissionInfo {
  std::string code;
  std::string resource;
  std::string action;
  std::string description;  // French
};

// Every permission, in catalogue order (grouped by resource).
const std::vector<PermissionInfo>& PermissionCatalogue();
bool IsKnownPermission(std::string_view code);

struct BaseRole {
  std::string code;  // "org_owner", "capitaine"…
  std::string name;  // French display name of its system role
  std::string slug;
  std::string description;
  std::set<std::string> permissions;  // the locked base permissions
};

// The nine base roles, the owner first.
const std::vector<BaseRole>& BaseRoles();
// Nothing for a code outside the nine.
const BaseRole* FindBaseRole(std::string_view code);

// Organisation types.
inline constexpr std::string_view kShipowner = "shipowner";
inline constexpr std::string_view kAccountantFirm = "cabinet_comptable";
inline constexpr std::string_view kCharterer = "affreteur";
bool IsOrganizationType(std::string_view type);

}  // namespace halovarde::org
