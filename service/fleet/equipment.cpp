/*
 * Serves a boat's equipment through the generic resource layer and adds two routes that link
 * equipment to stock items. The links are stored apart from the equipment row: each time an
 * equipment is presented, WithCompatibleItems reads them and completes them from the stock
 * catalogue in `providers`. Both link routes first resolve the equipment, then write, then
 * announce a change of its boat, as the generic writes do through after_write. The route handlers
 * share one resource description and keep a reference to `providers`, which must outlive the
 * router.
 */
#include "fleet/equipment.h"

#include <boost/json.hpp>

#include <cmath>

#include "core/clock.h"
#include "core/resource/resource.h"
#include "fleet/boats.h"
#include "fleet/fields.h"
#include "fleet/providers.h"
#include "fleet/store.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;
using resource::Field;
using resource::FieldType;

namespace {

// Needs a full equipment row: at() throws when boat_id is absent, so don't pass a partial body.
std::string BoatOf(const json::object& e) { return std::string(e.at("boat_id").as_string()); }

// Declared ahead because the presenter built in EquipmentResource calls it.
json::object WithCompatibleItems(Context& ctx, const FleetProviders& providers, json::object equipment);

// Built once per fleet module: its presenter reads the stock catalogue of `providers`.
std::shared_ptr<const resource::Resource> EquipmentResource(const FleetProviders& providers) {
  auto r = std::make_shared<resource::Resource>();
  r->table = "equipments";
  r->path = "/api/equipments";
  r->permissions = {"boat:view", "inventory:create", "inventory:update", "inventory:delete"};
  r->default_sort = "name";
  r->default_descending = false;
  Field boat{.name = "boat_id", .required = true};
  boat.references = "boats";
  Field name = TextField("name", 200);
  name.required = name.sortable = name.searchable = true;
  r->fields = {boat, name,
               EnumField("category", {"engine", "auxiliary", "pump", "hydraulic", "electric", "navigation", "safety",
                                   "comfort", "other"}, "other"),
               EnumField("status", {"operational", "maintenance_needed", "out_of_service"}, "operational"),
               TextField("manufacturer", 200), TextField("model", 200), TextField("serial_number", 100),
               Field{.name = "last_inspection_date", .type = FieldType::kDate},
               Field{.name = "next_inspection_date", .type = FieldType::kDate}, TextField("notes", 5000)};
  r->parent = resource::Parent{.table = "boats", .field = "boat_id", .path = "/api/boats/{id}/equipments"};
  r->list_total = false;
  // compatible_items is computed on output, so a client that sends back an equipment as it read it
  // must not have that key treated as a field to write.
  r->prepare = [](json::object& body, const json::object*) { body.erase("compatible_items"); };
  r->after_write = [](Context& ctx, resource::Verb, const json::object& equipment) {
    PublishBoatChanged(ctx, BoatOf(equipment), "updated", "equipments");
  };
  // Captures `providers` by reference, so the catalogue is looked up at each request, not frozen
  // when the routes are registered.
  r->present = [&providers](Context& ctx, json::object& equipment) {
    equipment = WithCompatibleItems(ctx, providers, std::move(equipment));
  };
  return std::shared_ptr<const resource::Resource>(std::move(r));
}

// Takes the equipment by value and hands it back with one entry per stored link, making one
// catalogue lookup for each. An equipment without links gets an empty array, not null.
json::object WithCompatibleItems(Context& ctx, const FleetProviders& providers, json::object equipment) {
  auto& catalog = providers.items;
  json::array items;
  for (const auto& link : store::CompatibleItems(ctx.db(), ctx.OrgId(), std::string(equipment.at("id").as_string()))) {
    const std::string& item_id = link.item_id;
    // Without a catalogue, or when it doesn't find the item, the link is still listed with its id
    // and quantity; only the catalogue's own fields become null.
    std::optional<StockItem> item = catalog ? catalog->Find(ctx.db(), ctx.OrgId(), item_id) : std::nullopt;
    json::object out{{"item_id", item_id}, {"recommended_quantity", link.recommended_quantity}};
    out["reference"] = item ? json::value(item->reference) : json::value(nullptr);
    out["name"] = item ? json::value(item->name) : json::value(nullptr);
    // Null in two cases: the item is unknown, or it is known but has no stock figure. A stock of 0
    // stays 0.
    out["current_stock"] = item && item->current_stock ? json::value(*item->current_stock) : json::value(nullptr);
    out["unit"] = item ? json::value(item->unit) : json::value(nullptr);
    items.push_back(std::move(out));
  }
  equipment["compatible_items"] = std::move(items);
  return equipment;
}

// The caller's organisation's live equipment on a live boat; 404 otherwise.
json::object RequireEquipment(Context& ctx, const resource::Resource& equipments, const std::string& id) {
  return resource::Get(ctx, equipments, id);
}

// The most of one item an equipment is said to need.
constexpr double kMaxQuantity = 1e6;

// Checks in a fixed order: the equipment (404), the body's fields together, then the item in the
// catalogue (404). Nothing is written until all three pass.
json::object AddCompatibleItem(Context& ctx, const resource::Resource& equipments, const FleetProviders& providers,
                               const std::string& equipment_id, const json::object& body) {
  json::object equipment = RequireEquipment(ctx, equipments, equipment_id);
  http::FieldErrors errors;
  const auto* item = body.if_contains("item_id");
  if (!item || !item->is_string() || item->as_string().empty()) errors.Add("item_id", "Article obligatoire.");
  // An absent or null quantity means 1. Fractions such as 0.5 pass and so does 1000000 itself,
  // while 0 is refused here although the route's own minimum of 0 lets it through.
  double quantity = 1;
  if (const auto* q = body.if_contains("recommended_quantity"); q && !q->is_null()) {
    if (!q->is_number() || !std::isfinite(q->to_number<double>()) || q->to_number<double>() <= 0 ||
        q->to_number<double>() > kMaxQuantity)
      errors.Add("recommended_quantity", "La quantité doit être positive.");
    else quantity = q->to_number<double>();
  }
  // Must stay ahead of the next line: `item` may be a null pointer or not a string until this has
  // thrown.
  errors.ThrowIfAny();
  std::string item_id(item->as_string());
  auto& catalog = providers.items;
  // With no catalogue plugged in no item can be confirmed, so every add answers 404.
  if (!catalog || !catalog->Find(ctx.db(), ctx.OrgId(), item_id)) throw ApiError::NotFound();
  // One link per item: adding it again sets its quantity.
  store::SetCompatibleItem(ctx.db(), ctx.OrgId(), equipment_id, item_id, quantity);
  // Reads the boat id before `equipment` is moved from just below.
  PublishBoatChanged(ctx, BoatOf(equipment), "updated", "equipments");
  json::object updated = WithCompatibleItems(ctx, providers, std::move(equipment));
  // The answer is the single link, not the equipment, so it is picked out of the list re-read
  // after the write, with its catalogue fields filled in.
  for (auto& linked : updated.at("compatible_items").as_array())
    if (linked.at("item_id").as_string() == item_id) return linked.as_object();
  return {};
}

}  // namespace

void RegisterEquipmentRoutes(http::Router& router, const FleetProviders& providers) {
  auto r = EquipmentResource(providers);
  // Only read while the routes are being added; the handlers hold `r` itself, which keeps the
  // description alive.
  const auto& p = r->permissions;
  resource::Register(router, r);
  router.Add({"POST", "/api/equipments/{id}/compatible-items", http::Auth::kMember, p.update,
              [r, &providers](Request& req, Context& ctx) {
                return Response::Json(AddCompatibleItem(ctx, *r, providers, req.Param("id"), req.Json()), 201);
              }, true, {.fields = {{.name = "item_id", .type = http::BodyField::Type::kId, .required = true, .id_kind = "compatible-items"},
                                   {.name = "recommended_quantity", .type = http::BodyField::Type::kNumber, .min = 0, .max = kMaxQuantity}},
                        .open = true}});
  router.Add({"DELETE", "/api/equipments/{id}/compatible-items/{itemId}", http::Auth::kMember, p.update,
              [r](Request& req, Context& ctx) {
                // Fetched before the removal, both to refuse an equipment the caller can't reach
                // and to know which boat to announce.
                auto equipment = RequireEquipment(ctx, *r, req.Param("id"));
                // False when there was no such link, so a second identical DELETE answers 404 and
                // announces nothing.
                if (!store::RemoveCompatibleItem(ctx.db(), ctx.OrgId(), req.Param("id"), req.Param("itemId")))
                  throw ApiError::NotFound();
                PublishBoatChanged(ctx, BoatOf(equipment), "updated", "equipments");
                return Response::NoContent();
              }});
}

}  // namespace halovarde::fleet
