/*
 * Seeds the demo organisations and their members, then prints the sign-ins. A fresh seed inserts
 * the organisations with their roles, while a later one only adds missing roles. Members follow in
 * both cases, because they are given roles that must exist by then. SeedMembers returns one
 * password per entry of DemoUsers(), in the same order, and PrintLogins pairs the two lists by
 * index, with an empty string meaning that the password was left alone.
 */
#include <algorithm>
#include <iomanip>
#include <ostream>

#include "core/crypto/password.h"
#include "demo/ids.h"
#include "org/module.h"
#include "org/organizations.h"
#include "org/users.h"

namespace halovarde::org {
using namespace demo;

namespace {

// Uses fixed ids and plain inserts with no check for existing rows, so it is called only for a
// fresh seed. The organisations share the seed's timestamp, whereas EnsureSystemRoles takes its
// own.
void SeedOrganizations(db::Connection& c, const std::string& now) {
  struct Org {
    const char* id;
    const char* name;
    const char* type;
  };
  for (const Org& o : {Org{kShipownerId, "Transports Fluviaux de la Seine", "shipowner"},
                       Org{kAccountantFirmId, "Cabinet Delmas Expertise", "cabinet_comptable"},
                       Org{kCharterId, "Céréales du Bassin Parisien", "affreteur"}}) {
    c.Query("INSERT INTO organizations (id, name, type, default_locale, suspended, created_at, updated_at) "
            "VALUES (?, ?, ?, 'fr', FALSE, ?, ?)",
            {o.id, o.name, o.type, now, now});
    EnsureSystemRoles(c, o.id);
  }
}

struct DemoUser {
  const char* org_id;
  const char* role;
  const char* civility;
  const char* first_name;
  const char* last_name;
  const char* email;
};

// One member per base role at the shipowner, and one at each organisation beside it.
const std::vector<DemoUser>& DemoUsers() {
  // Keep the members of one organisation next to each other: PrintLogins writes a heading each
  // time the organisation id changes, so a scattered entry would repeat it.
  static const std::vector<DemoUser> kUsers = {
      {kShipownerId, "org_owner", "Mme", "Hélène", "Marchand", "proprietaire@transports-seine.test"},
      {kShipownerId, "org_admin", "M", "Julien", "Roussel", "admin@transports-seine.test"},
      {kShipownerId, "manager", "Mme", "Claire", "Fontaine", "gestionnaire@transports-seine.test"},
      {kShipownerId, "batelier", "M", "Patrick", "Delorme", "batelier@transports-seine.test"},
      {kShipownerId, "capitaine", "M", "Yannick", "Le Goff", "capitaine@transports-seine.test"},
      {kShipownerId, "timonier", "M", "Karim", "Benali", "timonier@transports-seine.test"},
      {kShipownerId, "matelot", "M", "Lucas", "Moreau", "matelot@transports-seine.test"},
      {kShipownerId, "accountant", "Mme", "Sophie", "Garnier", "comptable@transports-seine.test"},
      {kShipownerId, "viewer", "Mx", "Camille", "Petit", "lecteur@transports-seine.test"},
      {kAccountantFirmId, "accountant", "Mme", "Isabelle", "Delmas", "isabelle.delmas@cabinet-delmas.test"},
      {kCharterId, "org_owner", "M", "Olivier", "Baudry", "olivier.baudry@cereales-bassin.test"},
  };
  return kUsers;
}

// An id other than the first two gets the last name, so a further demo organisation needs its own
// case here.
const char* OrgName(const std::string& id) {
  if (id == kShipownerId) return "Transports Fluviaux de la Seine (armateur)";
  if (id == kAccountantFirmId) return "Cabinet Delmas Expertise (cabinet comptable)";
  return "Céréales du Bassin Parisien (affréteur)";
}

// Prints the demo sign-ins with the password set in this run for each (empty: unchanged).
void PrintLogins(std::ostream& out, const std::vector<std::string>& passwords, bool shared) {
  // One unchanged password is enough to select the first heading, even when others were set in
  // this run. If ten members exist and the eleventh has just been created, the note explains the
  // ten blanks and the new password still appears on its own line.
  bool any_unchanged = std::any_of(passwords.begin(), passwords.end(), [](auto& p) { return p.empty(); });
  out << "\nDemo sign-ins";
  if (any_unchanged)
    out << " (passwords not shown were set earlier; `halovarde-service seed-demo --reset-passwords` sets new ones)";
  else if (!shared)
    out << " (generated passwords, shown once)";
  out << ":\n";
  std::string current_org;
  for (std::size_t i = 0; i < DemoUsers().size(); ++i) {
    const auto& u = DemoUsers()[i];
    if (current_org != u.org_id) {
      current_org = u.org_id;
      out << "  " << OrgName(current_org) << "\n";
    }
    // The widths apply to one field each and leave room for the longest role (10 characters) and
    // address (35) in the list. A longer value would not be cut, but would push its line out of
    // alignment.
    out << "    " << std::left << std::setw(12) << u.role << std::setw(40) << u.email;
    // A shared password is not echoed, only mentioned. Generated ones have to be shown here, as
    // only their hash is passed on for storage.
    if (!passwords[i].empty()) out << (shared ? "(the password given)" : passwords[i]);
    out << "\n";
  }
  out << "\n";
}

// Creates the demo members that are missing and, with `renew`, sets new passwords for the others.
// Returns the password set for each member, empty where it was left unchanged.
std::vector<std::string> SeedMembers(db::Connection& c, SessionRevocation& sessions, const std::optional<std::string>& shared,
                                     bool renew) {
  std::vector<std::string> set;
  for (const auto& d : DemoUsers()) {
    auto existing = FindUserByEmail(c, d.email);
    // Without `renew` an existing member keeps the current password, even if a shared one was
    // given. The empty entry holds the member's place so that later indexes still match
    // DemoUsers().
    if (existing && !renew) {
      set.emplace_back();
      continue;
    }
    // A shared password is the same for all members set in this run. Otherwise each gets a
    // separate generated one.
    std::string password = shared ? *shared : crypto::GeneratePassword();
    if (existing) {
      // Takes `sessions` because a change of password must also end the member's open sessions. A
      // newly created member has none.
      SetPasswordHash(c, existing->id, crypto::HashPassword(password), sessions);
    } else {
      NewUser u;
      u.organization_id = d.org_id;
      u.email = d.email;
      u.civility = d.civility;
      u.first_name = d.first_name;
      u.last_name = d.last_name;
      u.role = d.role;
      u.password_hash = crypto::HashPassword(password);
      CreateUser(c, u);
    }
    set.push_back(password);
  }
  return set;
}

}  // namespace

void OrgModule::SeedDemo(DemoSeed& seed) {
  if (seed.fresh) {
    SeedOrganizations(seed.conn, seed.now);
  } else {
    // Organisations seeded before they had members get their roles and members now.
    for (const char* id : {kShipownerId, kAccountantFirmId, kCharterId}) EnsureSystemRoles(seed.conn, id);
  }
  // The roles must be in place by now on both paths above. Existing members are touched only when
  // `renew_passwords` is set, so a repeated seed normally changes no sign-in.
  auto passwords = SeedMembers(seed.conn, sessions_, seed.shared_password, seed.renew_passwords);
  PrintLogins(seed.report, passwords, seed.shared_password.has_value());
}

}  // namespace halovarde::org
