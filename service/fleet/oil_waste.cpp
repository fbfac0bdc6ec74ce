#include "fleet/oil_waste.h"

#include <boost/json.hpp>

#include "core/clock.h"

namespace halovarde::fleet {
namespace json = boost::json;
using resource::Field;
using resource::FieldType;

std::shared_ptr<const resource::Resource> OilWasteResource() {
  static const auto kResource = [] {
    auto r = std::make_shared<resource::Resource>();
    r->table = "oil_waste_deliveries";
    r->path = "/api/oil-waste-deliveries";
    r->permissions = {"boat:view", "fuel:create", "fuel:update", "fuel:delete"};
    r->default_sort = "delivery_date";
    r->default_descending = true;
    r->live_event = "oil_waste_changed";
    auto text = [](std::string name, std::size_t max) {
      Field f{.name = std::move(name)};
      f.max_length = max;
      return f;
    };
    Field boat{.name = "boat_id", .required = true, .filterable = true};
    boat.references = "boats";
    Field date{.name = "delivery_date", .type = FieldType::kDate, .required = true, .sortable = true};
    Field type{.name = "waste_type", .type = FieldType::kEnum, .required = true, .filterable = true};
    type.choices = {"bilge_water", "used_oil", "used_grease", "oil_filters", "oily_rags", "other"};
    type.default_value = "used_oil";
    Field quantity{.name = "quantity", .type = FieldType::kNumber, .required = true};
    quantity.min = 0;
    quantity.max = 1e7;
    Field unit{.name = "unit", .type = FieldType::kEnum, .required = true};
    unit.choices = {"l", "m3", "kg"};
    unit.default_value = "l";
    Field stamped{.name = "station_stamped", .type = FieldType::kBoolean, .required = true};
    stamped.default_value = false;
    r->fields = {boat, date, type, quantity, unit, text("station_name", 200), text("location", 200),
                 text("confirmation_reference", 100), stamped, text("notes", 2000)};
    r->prepare = [](json::object& body, const json::object* current) {
      if (!current && !body.contains("delivery_date")) body["delivery_date"] = NowIso().substr(0, 10);
      if (auto* v = body.if_contains("station_stamped"); v && v->is_null()) *v = false;
    };
    // The log of a boat that left the fleet is kept, out of sight.
    r->list_scope = [](const http::Request&, std::string& where, db::Params&) {
      where += " AND boat_id IN (SELECT id FROM boats WHERE deleted_at IS NULL)";
    };
    r->validate = [](const json::object& row, http::FieldErrors& errors) {
      const auto* q = row.if_contains("quantity");
      if (q && q->is_number() && q->to_number<double>() <= 0) errors.Add("quantity", "La quantité doit être positive.");
    };
    return std::shared_ptr<const resource::Resource>(std::move(r));
  }();
  return kResource;
}

void RegisterOilWasteRoutes(http::Router& router) { resource::Register(router, OilWasteResource()); }

}  // namespace halovarde::fleet
