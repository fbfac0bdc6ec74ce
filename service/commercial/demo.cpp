/*
 * Inserts a fixed set of partners for the demo shipowner's organisation, one statement per
 * partner, all stamped with the time the caller gives. The rows go straight to the table, not
 * through the partners resource, so the statement itself sets the country and the flags. Each call
 * makes new ids and does not look for earlier rows, so the caller must make sure the demo is
 * fresh.
 */
#include "commercial/partners.h"
#include "core/ids.h"
#include "demo/ids.h"

namespace halovarde::commercial {

void SeedDemoPartners(db::Connection& c, const std::string& now) {
  struct Partner {
    // Must be one of the choices PartnerResource() lists, since its validation does not run here.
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
            {NewUuid(), demo::kShipownerId, p.type, p.name, p.siren, p.city, p.industry, now, now});
}

}  // namespace halovarde::commercial
