// The organisation's fixed rules: the permission catalogue and base roles the client relies on,
// and the addresses accepted for members.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "org/permissions.h"
#include "org/users.h"

namespace halovarde::org {
namespace {

// The codes the client checks: a missing or misspelt one would silently lock a screen.
TEST(Permissions, CatalogueHoldsEveryCodeTheClientChecks) {
  // Compared as a whole further down, so a permission added to the catalogue has to be added here
  // too, and a removed or renamed one fails the test.
  const std::set<std::string> expected = {
      "analytics:view", "api_key:view", "api_key:manage", "audit_log:view", "billing:view", "boat:view",
      "boat:create", "boat:update", "boat:delete", "certificate:view", "certificate:create", "certificate:update",
      "certificate:delete", "certificate:verify", "contract:view", "contract:create", "contract:update",
      "contract:delete", "csrd_export:run", "custom_report:view", "custom_report:create", "custom_report:update",
      "custom_report:delete", "fuel:view", "fuel:create", "fuel:update", "fuel:delete", "fuel_estimate:run",
      "inbound_email:view", "inbound_email:manage", "intervention:view", "intervention:create",
      "intervention:update", "intervention:delete", "inventory:view", "inventory:create", "inventory:update",
      "inventory:delete", "invoice:view", "invoice:create", "invoice:update", "invoice:delete", "invoice:mark_paid",
      "letter:view", "letter:create", "letter:update", "letter:delete", "letter:sign", "logbook_regulatory:view",
      "logbook_regulatory:create", "logbook_regulatory:update", "logbook_regulatory:delete",
      "logbook_regulatory:sign", "maintenance:view", "maintenance:create", "maintenance:update",
      "maintenance:delete", "messaging:use", "mission:view", "mission:create", "mission:update", "mission:delete",
      "organization:view", "organization:update", "partner:view", "partner:create", "partner:update",
      "partner:delete", "role:view", "role:manage", "supply_invoice:view", "supply_invoice:create",
      "supply_invoice:delete", "user:view", "user:create", "user:update", "user:delete", "voyage:view",
      "voyage:create", "voyage:update", "voyage:start", "voyage:end", "voyage:cancel", "voyage_event:create",
      "voyage_planned_lock:manage", "webhook:manage"};
  std::set<std::string> catalogue;
  for (const auto& p : PermissionCatalogue()) {
    catalogue.insert(p.code);
    // The code is stored beside its two parts, so the three could drift apart: "boat:view" must
    // come with "boat" and "view".
    EXPECT_EQ(p.resource + ":" + p.action, p.code);
  }
  EXPECT_EQ(catalogue, expected);
  EXPECT_EQ(BaseRoles().size(), 9u);
  // A base role may only grant codes the catalogue knows; the message names the role and the code
  // that fail.
  for (const auto& role : BaseRoles())
    for (const auto& code : role.permissions) EXPECT_TRUE(IsKnownPermission(code)) << role.code << " " << code;
  // The owner holds the complete list, so a new permission must be added to the owner's base set
  // as well.
  EXPECT_EQ(FindBaseRole("org_owner")->permissions, expected);
  EXPECT_FALSE(FindBaseRole("manager")->permissions.count("role:manage"));
  EXPECT_FALSE(FindBaseRole("viewer")->permissions.count("partner:create"));
  // The null pointer returned for an unknown code reads as false.
  EXPECT_FALSE(FindBaseRole("superuser"));
}

TEST(Addresses, OnlyPlainDeliverableAddressesAreAccepted) {
  for (const char* ok : {"jean.dupont@example.fr", "a+tag@sub.example.co", "x@y.z"})
    EXPECT_TRUE(LooksLikeEmail(ok)) << ok;
  // Each entry breaks at least one rule of LooksLikeEmail: "jean@.fr" has the dot first in the
  // domain, "jean@example." has it last, and the "é" arrives as bytes above the ASCII range.
  for (const char* bad : {"", "jean", "@example.fr", "jean@", "jean@example", "jean@.fr", "jean@example.", "a@b@c.fr",
                          "jean dupont@example.fr", "jean@exam\nple.fr", "\"jean\"@example.fr", "jean@exemple.fr>",
                          "jéan@example.fr", "a@b.fr,c@d.fr"})
    EXPECT_FALSE(LooksLikeEmail(bad)) << bad;
  // 250 letters and the 5 characters of "@b.fr" make 255, one over the limit of 254, in an
  // otherwise acceptable shape.
  std::string too_long(250, 'a');
  too_long.append("@b.fr");
  EXPECT_FALSE(LooksLikeEmail(too_long));
  EXPECT_EQ(NormalizeEmail("  Jean.Dupont@Example.FR \n"), "jean.dupont@example.fr");
  // Nothing but spaces gives an empty string, which CreateUser and FindUserByEmail treat as no
  // address.
  EXPECT_EQ(NormalizeEmail("   "), "");
}

}  // namespace
}  // namespace halovarde::org
