/*
 * Keeps the log of used-oil deliveries as a generic resource and prints one boat's log as a PDF
 * booklet. The resource description carries the rules for writing and listing entries; the booklet
 * bypasses it and reads the boat and its deliveries from the store. Booklet turns those rows into
 * a document, using the small formatting helpers for French labels, numbers and dates, and the PDF
 * route renders that document on each request.
 */
#include "fleet/oil_waste.h"

#include <boost/json.hpp>

#include <algorithm>

#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "core/documents/document.h"
#include "core/storage/file_store.h"
#include "fleet/boats.h"
#include "fleet/fields.h"
#include "fleet/store.h"

namespace halovarde::fleet {
namespace json = boost::json;
using resource::Field;
using resource::FieldType;

// The description depends on nothing passed in, so a function-local static builds it on the first
// call and later calls share the same pointer.
std::shared_ptr<const resource::Resource> OilWasteResource() {
  static const auto kResource = [] {
    auto r = std::make_shared<resource::Resource>();
    r->table = "oil_waste_deliveries";
    r->path = "/api/oil-waste-deliveries";
    r->permissions = {"boat:view", "fuel:create", "fuel:update", "fuel:delete"};
    r->default_sort = "delivery_date";
    r->default_descending = true;
    r->live_event = "oil_waste_changed";
    Field boat{.name = "boat_id", .required = true, .filterable = true};
    boat.references = "boats";
    Field date{.name = "delivery_date", .type = FieldType::kDate, .required = true, .sortable = true};
    Field type{.name = "waste_type", .type = FieldType::kEnum, .required = true, .filterable = true};
    type.choices = {"bilge_water", "used_oil", "used_grease", "oil_filters", "oily_rags", "other"};
    type.default_value = "used_oil";
    Field quantity{.name = "quantity", .type = FieldType::kNumber, .required = true};
    // The bound alone would admit 0; the validate hook below refuses it.
    quantity.min = 0;
    quantity.max = 1e7;
    Field unit{.name = "unit", .type = FieldType::kEnum, .required = true};
    unit.choices = {"l", "m3", "kg"};
    unit.default_value = "l";
    Field stamped{.name = "station_stamped", .type = FieldType::kBoolean, .required = true};
    stamped.default_value = false;
    r->fields = {boat, date, type, quantity, unit, TextField("station_name", 200), TextField("location", 200),
                 TextField("confirmation_reference", 100), stamped, TextField("notes", 2000)};
    // `current` is null on create and holds the stored row on update, so changing an old entry
    // never resets its date.
    r->prepare = [](json::object& body, const json::object* current) {
      // Keeps the first ten characters of the timestamp, so "2026-10-14T08:30:00Z" gives
      // "2026-10-14". Only a missing key is filled in; an explicit null is left as it is.
      if (!current && !body.contains("delivery_date")) body["delivery_date"] = NowIso().substr(0, 10);
      // Runs on create and update alike: the flag is required, so a null from the client is read
      // as "not stamped".
      if (auto* v = body.if_contains("station_stamped"); v && v->is_null()) *v = false;
    };
    // The log of a boat that left the fleet is kept, out of sight.
    r->list_scope = [](const http::Request&, std::string& where, db::Params&) {
      where += " AND boat_id IN (SELECT id FROM boats WHERE deleted_at IS NULL)";
    };
    // Skips a quantity that is missing or not a number, so this hook reports only zero and
    // negative values.
    r->validate = [](const json::object& row, http::FieldErrors& errors) {
      const auto* q = row.if_contains("quantity");
      if (q && q->is_number() && q->to_number<double>() <= 0) errors.Add("quantity", "La quantité doit être positive.");
    };
    return std::shared_ptr<const resource::Resource>(std::move(r));
  }();
  return kResource;
}

namespace {

// Returns an unlisted code unchanged, so a waste type added to the choices but not here prints its
// raw code. Keep the two lists in step.
std::string WasteLabel(const std::string& type) {
  static const std::pair<const char*, const char*> kLabels[] = {
      {"bilge_water", "Eaux de fond de cale"}, {"used_oil", "Huiles usées"},     {"used_grease", "Graisses usées"},
      {"oil_filters", "Filtres à huile"},     {"oily_rags", "Chiffons huileux"}, {"other", "Autres déchets huileux"}};
  for (auto [code, label] : kLabels)
    if (type == code) return label;
  return type;
}

// "l" and "kg" are printed as stored; only the cubic metre needs its superscript.
std::string UnitLabel(const std::string& unit) { return unit == "m3" ? "m³" : unit; }

// "1,8", "240": French decimals, at most three.
std::string FrenchNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  // Trailing zeros go first, then a point left at the end: 1.8 goes "1.800", "1.8", "1,8", and 240
  // goes "240.000", "240.", "240". The point is what stops the stripping from turning 240 into 24.
  // A value below half a thousandth prints as "0".
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // Comes last because the step above looks for a point, not a comma.
  for (auto& c : s)
    if (c == '.') c = ',';
  return s;
}

// "14/10/2026" from "2026-10-14".
std::string FrenchDate(const std::string& iso) {
  // Only the first ten characters are read, so a full timestamp works as well as a date. Anything
  // shorter is returned unchanged.
  if (iso.size() < 10) return iso;
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

// A null such as an unrecorded MMSI becomes blank text, where as_string() would throw.
std::string Text(const boost::json::value& v) { return v.is_string() ? std::string(v.as_string()) : std::string(); }

// The boat's control booklet: its identity, then every delivery in date order with the totals
// per unit.
documents::Document Booklet(Context& ctx, const std::string& boat_id) {
  auto boat = RequireBoat(ctx, boat_id);
  std::string operator_name = store::OrganizationName(ctx.db(), ctx.OrgId());
  auto deliveries = store::DeliveriesOfBoat(ctx.db(), ctx.OrgId(), boat_id);

  documents::Document doc{.title = "Carnet de contrôle des huiles usées – " + Text(boat.at("name"))};
  doc.header_left = operator_name;
  doc.header_right = Text(boat.at("name"));
  doc.footer = "Carnet de contrôle des huiles usées (CDNI)";
  doc.landscape = true;  // seven columns
  doc.Add(documents::Heading{"Carnet de contrôle des huiles usées"})
      .Add(documents::Paragraph{.text = "Déchets huileux et graisseux survenant lors de l'exploitation du bateau, "
                                        "remis aux stations de réception (CDNI, partie A).",
                                .muted = true})
      .Add(documents::KeyValues{.title = "Bateau",
                                .items = {{"Nom", Text(boat.at("name"))},
                                          {"ENI", Text(boat.at("eni"))},
                                          {"MMSI", Text(boat.at("mmsi"))},
                                          {"Port d'attache", Text(boat.at("home_port"))},
                                          {"Pavillon", Text(boat.at("flag_country_code"))},
                                          {"Exploitant", operator_name}}});
  documents::Table table{.columns = {{"Date", 1.1}, {"Déchet", 1.8}, {"Quantité", 1.1, documents::Align::kRight},
                                     {"Station de réception", 2.8}, {"Lieu", 2}, {"Référence", 1.6},
                                     {"Visa", 0.6, documents::Align::kCenter}}};
  // A vector keeps the units in the order they first appear, and with so few units a linear search
  // is enough. Quantities in different units are never added together or converted.
  std::vector<std::pair<std::string, double>> totals;  // unit, quantity
  for (const auto& d : deliveries) {
    const std::string& unit = d.unit;
    double quantity = d.quantity;
    table.rows.push_back({FrenchDate(d.delivery_date), WasteLabel(d.waste_type), FrenchNumber(quantity) + " " + UnitLabel(unit),
                          d.station_name, d.location, d.confirmation_reference, d.station_stamped ? "Oui" : "Non"});
    // For 200 l, 1.5 m3 and 100 l, the third row finds the "l" entry again and the totals end as
    // 300 l and 1.5 m3.
    auto it = std::find_if(totals.begin(), totals.end(), [&](auto& t) { return t.first == unit; });
    if (it == totals.end()) totals.emplace_back(unit, quantity);
    else it->second += quantity;
  }
  std::string total;
  // The separator goes in only once there is text before it, so those totals read "300 l · 1,5
  // m³".
  for (const auto& [unit, quantity] : totals) total += (total.empty() ? "" : " · ") + FrenchNumber(quantity) + " " + UnitLabel(unit);
  // An empty log still gives a valid booklet, with a sentence in place of the table and the total
  // line.
  if (deliveries.empty()) {
    doc.Add(documents::Paragraph{.text = "Aucune remise enregistrée."});
  } else {
    doc.Add(std::move(table)).Add(documents::Paragraph{.text = "Total remis : " + total, .bold = true});
  }
  // The edition date and number of deliveries date the printout, since later entries change what
  // the next one shows.
  doc.Add(documents::Spacer{8})
      .Add(documents::Paragraph{.text = "Édité le " + FrenchDate(NowIso()) + " – " + std::to_string(deliveries.size()) +
                                        " remise(s).",
                                .muted = true})
      .Add(documents::Signatures{.items = {{.label = "Le conducteur", .name = "", .detail = ""}}});
  return doc;
}

}  // namespace

void RegisterOilWasteRoutes(http::Router& router) {
  resource::Register(router, OilWasteResource());
  // Needs only the right to view boats, as reading the log does, because printing changes nothing.
  router.Add({"GET", "/api/oil-waste-deliveries/carnet/pdf", http::Auth::kMember, "boat:view",
              [](http::Request& req, Context& ctx) {
                auto boat_id = req.QueryParam("boat_id");
                // A missing and an empty boat_id are refused alike. An error has just been added,
                // so ThrowIfAny does throw here, and `*boat_id` below is reached only with a
                // value.
                if (!boat_id || boat_id->empty()) {
                  http::FieldErrors errors;
                  errors.Add("boat_id", "Bateau obligatoire.");
                  errors.ThrowIfAny();
                }
                http::Response r;
                r.content_type = "application/pdf";
                r.body = documents::RenderPdf(Booklet(ctx, *boat_id));
                r.SetHeader("Content-Disposition", storage::ContentDisposition("attachment", "carnet-huiles-usees.pdf"));
                // The booklet holds one organisation's data and is rebuilt from the current rows,
                // so neither browsers nor shared caches may keep a copy.
                r.SetHeader("Cache-Control", "private, no-store");
                return r;
              }});
}

}  // namespace halovarde::fleet
