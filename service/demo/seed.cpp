#include "demo/seed.h"

#include <spdlog/spdlog.h>

#include <iomanip>
#include <iostream>
#include <optional>

#include "auth/password.h"
#include "core/clock.h"
#include "core/ids.h"
#include "org/cli.h"
#include "org/organizations.h"
#include "org/users.h"

namespace halovarde::demo {
namespace {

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
    org::EnsureSystemRoles(c, o.id);
  }
}

void SeedPartners(db::Connection& c, const std::string& now) {
  struct Partner {
    const char* type;
    const char* name;
    const char* siren;
    const char* city;
    const char* industry;
  };
  for (const Partner& p : {Partner{"commissioner", "Fluvial Affrètement Services", "412345678", "Rouen", "commission de transport"},
                           Partner{"shipper", "Coopérative Agricole de la Brie", "387654321", "Nangis", "céréalier"},
                           Partner{"receiver", "Port Céréalier de Rouen", "301234567", "Rouen", "terminal céréalier"},
                           Partner{"shipper_receiver", "Granulats de l'Oise", "354321987", "Compiègne", "granulats"},
                           Partner{"shipper", "Ciments de Gennevilliers", "552100554", "Gennevilliers", "cimenterie"}})
    c.Query("INSERT INTO partners (id, organization_id, partner_type, name, siren, city, industry, country_code, "
            "is_charterer, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'FR', FALSE, TRUE, ?, ?)",
            {NewUuid(), kShipownerId, p.type, p.name, p.siren, p.city, p.industry, now, now});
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

const char* OrgName(const std::string& id) {
  if (id == kShipownerId) return "Transports Fluviaux de la Seine (armateur)";
  if (id == kAccountantFirmId) return "Cabinet Delmas Expertise (cabinet comptable)";
  return "Céréales du Bassin Parisien (affréteur)";
}

// Prints the demo sign-ins; `passwords` (same order as DemoUsers) when they were just set.
void PrintLogins(const std::vector<std::string>& passwords, bool shared) {
  std::cout << "\nDemo sign-ins";
  if (passwords.empty()) std::cout << " (passwords were shown when they were set; run `halovarde-service seed-demo "
                                      "--reset-passwords` for new ones)";
  else if (!shared) std::cout << " (generated passwords, shown once)";
  std::cout << ":\n";
  std::string current_org;
  for (std::size_t i = 0; i < DemoUsers().size(); ++i) {
    const auto& u = DemoUsers()[i];
    if (current_org != u.org_id) {
      current_org = u.org_id;
      std::cout << "  " << OrgName(current_org) << "\n";
    }
    std::cout << "    " << std::left << std::setw(12) << u.role << std::setw(40) << u.email;
    if (!passwords.empty()) std::cout << (shared ? "(the password given)" : passwords[i]);
    std::cout << "\n";
  }
  std::cout << std::endl;
}

// Passwords for every demo user: the one given on standard input, or one generated each.
std::vector<std::string> DemoPasswords(const std::optional<std::string>& shared) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < DemoUsers().size(); ++i) out.push_back(shared ? *shared : auth::GeneratePassword());
  return out;
}

void SeedUsers(db::Connection& c, const std::vector<std::string>& passwords) {
  for (std::size_t i = 0; i < DemoUsers().size(); ++i) {
    const auto& d = DemoUsers()[i];
    org::NewUser u;
    u.organization_id = d.org_id;
    u.email = d.email;
    u.civility = d.civility;
    u.first_name = d.first_name;
    u.last_name = d.last_name;
    u.role = d.role;
    u.password_hash = auth::HashPassword(passwords[i]);
    org::CreateUser(c, u);
  }
}

void ResetPasswords(db::Connection& c, const std::vector<std::string>& passwords) {
  for (std::size_t i = 0; i < DemoUsers().size(); ++i)
    if (auto user = org::FindUserByEmail(c, DemoUsers()[i].email))
      org::SetPasswordHash(c, user->id, auth::HashPassword(passwords[i]));
}

}  // namespace

int SeedDemo(db::Database& database, const std::vector<std::string>& args) {
  bool password_stdin = false, reset = false;
  for (const auto& a : args) {
    if (a == "--password-stdin") password_stdin = true;
    else if (a == "--reset-passwords") reset = true;
    else {
      std::cerr << "seed-demo: unexpected argument: " << a << "\n";
      return 2;
    }
  }
  std::optional<std::string> shared;
  try {
    if (password_stdin) shared = org::ReadPasswordLine(std::cin);
  } catch (const std::exception& e) {
    std::cerr << "seed-demo: " << e.what() << "\n";
    return 1;
  }
  auto conn = database.Acquire();
  db::Transaction tx(*conn, true);
  if (!conn->Query("SELECT 1 FROM organizations WHERE id = ?", {kShipownerId}).empty()) {
    if (!reset && !password_stdin) {
      spdlog::info("demo data already present");
      PrintLogins({}, false);
      return 0;
    }
    auto passwords = DemoPasswords(shared);
    ResetPasswords(*conn, passwords);
    tx.Commit();
    PrintLogins(passwords, shared.has_value());
    return 0;
  }
  std::string now = NowIso();
  SeedOrganizations(*conn, now);
  SeedPartners(*conn, now);
  auto passwords = DemoPasswords(shared);
  SeedUsers(*conn, passwords);
  tx.Commit();
  spdlog::info("demo organisations created");
  PrintLogins(passwords, shared.has_value());
  return 0;
}

}  // namespace halovarde::demo
