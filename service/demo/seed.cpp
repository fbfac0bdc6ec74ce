#include "demo/seed.h"

#include <spdlog/spdlog.h>

#include "core/clock.h"
#include "core/ids.h"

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
                       Org{kCharterId, "Céréales du Bassin Parisien", "affreteur"}})
    c.Query("INSERT INTO organizations (id, name, type, default_locale, suspended, created_at, updated_at) "
            "VALUES (?, ?, ?, 'fr', FALSE, ?, ?)",
            {o.id, o.name, o.type, now, now});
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

}  // namespace

int SeedDemo(db::Database& database, const std::vector<std::string>&) {
  auto conn = database.Acquire();
  db::Transaction tx(*conn, true);
  if (!conn->Query("SELECT 1 FROM organizations WHERE id = ?", {kShipownerId}).empty()) {
    spdlog::info("demo data already present");
    return 0;
  }
  std::string now = NowIso();
  SeedOrganizations(*conn, now);
  SeedPartners(*conn, now);
  tx.Commit();
  spdlog::info("demo organisations created");
  return 0;
}

}  // namespace halovarde::demo
