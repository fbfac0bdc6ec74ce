/*
 * Describes the partners table as data and leaves the endpoints to the generic resource layer.
 * PartnerResource() builds the description once and returns the same read-only object to each
 * caller, and RegisterPartnerRoutes() hands it to the router. The rules on a partner's fields
 * (required, choices, digits, defaults, what can be searched or sorted) are therefore changed
 * here, not in a handler.
 */
#include "commercial/partners.h"

#include <boost/json.hpp>

namespace halovarde::commercial {
using resource::Field;
using resource::FieldType;

std::shared_ptr<const resource::Resource> PartnerResource() {
  // A static local is initialised once, on the first call, even when several threads arrive
  // together.
  static const auto kResource = [] {
    auto r = std::make_shared<resource::Resource>();
    r->table = "partners";
    r->path = "/api/partners";
    r->permissions = {"partner:view", "partner:create", "partner:update", "partner:delete"};
    r->default_sort = "name";
    r->default_descending = false;
    r->live_event = "partner_changed";
    // Text fields are limited to 200 characters unless they pass their own maximum.
    auto text = [](std::string name, std::size_t max = 200) {
      Field f{.name = std::move(name)};
      f.max_length = max;
      return f;
    };
    Field type{.name = "partner_type", .type = FieldType::kEnum, .required = true, .filterable = true};
    // Another value is answered with 422; demo rows, which are inserted directly, have to keep to
    // this list by themselves.
    type.choices = {"shipper", "receiver", "shipper_receiver", "commissioner"};
    Field name = text("name");
    name.required = name.sortable = name.searchable = true;
    Field trade = text("trade_name");
    trade.searchable = true;
    Field siren = text("siren");
    // Exactly nine digits, kept as text so that leading zeros survive.
    siren.pattern_digits = "9";
    siren.searchable = true;
    Field siret = text("siret");
    siret.pattern_digits = "14";
    Field capital{.name = "share_capital_eur_cents", .type = FieldType::kInteger};
    capital.min = 0;
    Field country = text("country_code", 2);
    // Applies when a create request leaves the field out.
    country.default_value = "FR";
    Field city = text("city");
    city.searchable = city.sortable = true;
    Field charterer{.name = "is_charterer", .type = FieldType::kBoolean};
    charterer.default_value = false;
    Field active{.name = "is_active", .type = FieldType::kBoolean, .filterable = true};
    active.default_value = true;
    // The list copies each Field, so they must be complete before this point. A body field that is
    // not listed is refused as unknown, and a column left out, such as `organization_id`, does not
    // show in answers.
    r->fields = {type,          name,         trade,        siren,         siret,
                 text("vat_number", 20),      text("legal_form", 100),     text("ape_code", 10),
                 capital,       text("address_line_1"),     text("postal_code", 20),     city,
                 country,       text("industry"),           text("email", 254),          text("phone", 40),
                 text("contact_name"),        text("commissioner_license", 40),         text("quay_isrs", 20),
                 charterer,     active};
    // Converted to a pointer to const, so no holder can alter the description they all share.
    return std::shared_ptr<const resource::Resource>(std::move(r));
  }();
  return kResource;
}

void RegisterPartnerRoutes(http::Router& router) { resource::Register(router, PartnerResource()); }

}  // namespace halovarde::commercial
