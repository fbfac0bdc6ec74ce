#include "fleet/equipment.h"

#include <boost/json.hpp>

#include <cmath>

#include "core/clock.h"
#include "core/resource/resource.h"
#include "fleet/boats.h"
#include "fleet/fields.h"
#include "fleet/providers.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;
using resource::Field;
using resource::FieldType;

namespace {

std::shared_ptr<const resource::Resource> EquipmentResource() {
  static const auto kResource = [] {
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
    r->list_scope = ScopeToRouteBoat;
    return std::shared_ptr<const resource::Resource>(std::move(r));
  }();
  return kResource;
}

std::string BoatOf(const json::object& e) { return std::string(e.at("boat_id").as_string()); }

json::object WithCompatibleItems(Context& ctx, const FleetProviders& providers, json::object equipment) {
  auto rows = ctx.db().Query(
      "SELECT item_id, recommended_quantity FROM equipment_compatible_items WHERE equipment_id = ? AND "
      "organization_id = ? ORDER BY created_at, item_id",
      {std::string(equipment.at("id").as_string()), ctx.OrgId()});
  auto& catalog = providers.items;
  json::array items;
  for (const auto& r : rows.rows) {
    std::string item_id = r["item_id"].AsString();
    std::optional<StockItem> item = catalog ? catalog->Find(ctx.db(), ctx.OrgId(), item_id) : std::nullopt;
    json::object out{{"item_id", item_id}, {"recommended_quantity", r["recommended_quantity"].AsDouble()}};
    out["reference"] = item ? json::value(item->reference) : json::value(nullptr);
    out["name"] = item ? json::value(item->name) : json::value(nullptr);
    out["current_stock"] = item && item->current_stock ? json::value(*item->current_stock) : json::value(nullptr);
    out["unit"] = item ? json::value(item->unit) : json::value(nullptr);
    items.push_back(std::move(out));
  }
  equipment["compatible_items"] = std::move(items);
  return equipment;
}

json::object RequireEquipment(Context& ctx, const std::string& id) {
  return RequireBoatRecord(ctx, *EquipmentResource(), id);
}

json::object ClientBody(const json::object& sent) {
  json::object body = sent;
  body.erase("boat_id");
  body.erase("compatible_items");
  return body;
}

json::object AddCompatibleItem(Context& ctx, const FleetProviders& providers, const std::string& equipment_id, const json::object& body) {
  json::object equipment = RequireEquipment(ctx, equipment_id);
  http::FieldErrors errors;
  const auto* item = body.if_contains("item_id");
  if (!item || !item->is_string() || item->as_string().empty()) errors.Add("item_id", "Article obligatoire.");
  double quantity = 1;
  if (const auto* q = body.if_contains("recommended_quantity"); q && !q->is_null()) {
    if (!q->is_number() || !std::isfinite(q->to_number<double>()) || q->to_number<double>() <= 0)
      errors.Add("recommended_quantity", "La quantité doit être positive.");
    else quantity = q->to_number<double>();
  }
  errors.ThrowIfAny();
  std::string item_id(item->as_string());
  auto& catalog = providers.items;
  if (!catalog || !catalog->Find(ctx.db(), ctx.OrgId(), item_id)) throw ApiError::NotFound();
  // One link per item: adding it again sets its quantity.
  ctx.db().Query("DELETE FROM equipment_compatible_items WHERE equipment_id = ? AND item_id = ? AND organization_id = ?",
                 {equipment_id, item_id, ctx.OrgId()});
  ctx.db().Query("INSERT INTO equipment_compatible_items (equipment_id, item_id, organization_id, recommended_quantity, "
                 "created_at) VALUES (?, ?, ?, ?, ?)",
                 {equipment_id, item_id, ctx.OrgId(), quantity, NowIso()});
  PublishBoatChanged(ctx, BoatOf(equipment), "updated", "equipments");
  json::object updated = WithCompatibleItems(ctx, providers, std::move(equipment));
  for (auto& linked : updated.at("compatible_items").as_array())
    if (linked.at("item_id").as_string() == item_id) return linked.as_object();
  return {};
}

}  // namespace

void RegisterEquipmentRoutes(http::Router& router, const FleetProviders& providers) {
  auto r = EquipmentResource();
  const auto& p = r->permissions;
  router.Add({"GET", "/api/boats/{id}/equipments", http::Auth::kMember, p.view, [r, &providers](Request& req, Context& ctx) {
                RequireBoat(ctx, req.Param("id"));
                auto out = resource::List(ctx, *r, req, nullptr);
                json::array data;
                for (auto& e : out["data"].as_array()) data.push_back(WithCompatibleItems(ctx, providers, std::move(e.as_object())));
                return Response::List(std::move(data));
              }});
  router.Add({"POST", "/api/boats/{id}/equipments", http::Auth::kMember, p.create, [r, &providers](Request& req, Context& ctx) {
                RequireBoat(ctx, req.Param("id"));
                json::object body = ClientBody(req.Json());
                body["boat_id"] = req.Param("id");
                auto equipment = resource::Create(ctx, *r, body);
                PublishBoatChanged(ctx, req.Param("id"), "updated", "equipments");
                return Response::Json(WithCompatibleItems(ctx, providers, std::move(equipment)), 201);
              }});
  router.Add({"GET", "/api/equipments/{id}", http::Auth::kMember, p.view, [&providers](Request& req, Context& ctx) {
                return Response::Json(WithCompatibleItems(ctx, providers, RequireEquipment(ctx, req.Param("id"))));
              }});
  router.Add({"PATCH", "/api/equipments/{id}", http::Auth::kMember, p.update, [r, &providers](Request& req, Context& ctx) {
                RequireEquipment(ctx, req.Param("id"));
                auto equipment = resource::Patch(ctx, *r, req.Param("id"), ClientBody(req.Json()));
                PublishBoatChanged(ctx, BoatOf(equipment), "updated", "equipments");
                return Response::Json(WithCompatibleItems(ctx, providers, std::move(equipment)));
              }});
  router.Add({"DELETE", "/api/equipments/{id}", http::Auth::kMember, p.remove, [r, &providers](Request& req, Context& ctx) {
                auto equipment = RequireEquipment(ctx, req.Param("id"));
                resource::SoftDelete(ctx, *r, req.Param("id"));
                PublishBoatChanged(ctx, BoatOf(equipment), "updated", "equipments");
                return Response::NoContent();
              }});
  router.Add({"POST", "/api/equipments/{id}/compatible-items", http::Auth::kMember, p.update,
              [&providers](Request& req, Context& ctx) {
                return Response::Json(AddCompatibleItem(ctx, providers, req.Param("id"), req.Json()), 201);
              }});
  router.Add({"DELETE", "/api/equipments/{id}/compatible-items/{itemId}", http::Auth::kMember, p.update,
              [&providers](Request& req, Context& ctx) {
                auto equipment = RequireEquipment(ctx, req.Param("id"));
                auto res = ctx.db().Query(
                    "DELETE FROM equipment_compatible_items WHERE equipment_id = ? AND item_id = ? AND organization_id = ?",
                    {req.Param("id"), req.Param("itemId"), ctx.OrgId()});
                if (res.affected == 0) throw ApiError::NotFound();
                PublishBoatChanged(ctx, BoatOf(equipment), "updated", "equipments");
                return Response::NoContent();
              }});
}

}  // namespace halovarde::fleet
