/*
 * Lays out a voyage's JSON, its events and its locks as a French report, reading nothing from the
 * database itself. VoyageReport adds the blocks in the order they are to appear, and table rows
 * keep the order of the lists passed in. The small helpers turn missing values into dashes, so an
 * incomplete voyage still gets its full set of labelled lines.
 */
#include "journal/report.h"

#include <boost/json.hpp>

#include <cstdio>

#include "journal/event_rules.h"

namespace halovarde::journal {
namespace json = boost::json;

namespace {

// A missing member, a null and a value of another type all give "", which OrDash then shows as a
// dash.
std::string Text(const json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : "";
}

// Rounds to `decimals` and writes a decimal comma: 7.26 with "h" gives "7,3 h". A missing or
// non-numeric value gives a dash without the unit.
std::string Number(const json::value* v, const char* unit, int decimals = 1) {
  if (!v || !v->is_number()) return "—";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v->to_number<double>());
  std::string s = buf;
  for (char& c : s)
    if (c == '.') c = ',';
  return s + " " + unit;
}

std::string OrDash(std::string s) { return s.empty() ? "—" : s; }

// What an event says besides its type, joined by " · ".
std::string EventDetails(const db::Row& e) {
  // The numeric columns are tested for null rather than for zero, so a recorded wait of 0 still
  // shows as "0 min" while an absent one leaves no gap between separators.
  std::vector<std::string> parts;
  auto add = [&](const std::string& s) {
    if (!s.empty()) parts.push_back(s);
  };
  add(e["lock_name"].AsString());
  if (!e["fuel_liters"].IsNull()) add(e["fuel_liters"].AsString() + " L");
  if (!e["cargo_weight_tons"].IsNull()) add(e["cargo_weight_tons"].AsString() + " t");
  if (!e["container_count"].IsNull()) add(std::to_string(e["container_count"].AsInt()) + " boîte(s)");
  if (!e["wait_minutes"].IsNull()) add(std::to_string(e["wait_minutes"].AsInt()) + " min");
  add(e["mooring_location"].AsString());
  add(e["incident_type"].AsString());
  add(e["description"].AsString());
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

}  // namespace

// Cuts the fields by position, without parsing or shifting the time zone: "2024-03-09T14:05:00Z"
// gives "09/03/2024 14:05". Sixteen characters reach just past the minutes; anything shorter, such
// as an empty instant, gives a dash.
std::string ReportInstant(const std::string& iso) {
  if (iso.size() < 16) return "—";
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11, 5);
}

documents::Document VoyageReport(const json::object& v, const std::vector<db::Row>& events,
                                 const std::vector<ReportLock>& locks) {
  const std::string reference = Text(v, "reference");
  documents::Document doc{.title = "Rapport de voyage " + reference};
  doc.header_left = "Rapport de voyage";
  doc.header_right = reference;
  doc.footer = "Heures en UTC";
  doc.Add(documents::Heading{"Voyage " + reference});
  // `is_ballast` must be present as a boolean, since at() and as_bool() throw otherwise; the other
  // members may be missing. A status other than the two translated ones is printed as it stands.
  doc.Add(documents::KeyValues{
      .title = "Voyage",
      .items = {{"Bateau", OrDash(Text(v, "boat_name"))},
                {"Statut", Text(v, "status") == "completed" ? "Terminé" : Text(v, "status") == "in_progress" ? "En cours" : OrDash(Text(v, "status"))},
                {"Départ", OrDash(Text(v, "departure_port")) + " · " + ReportInstant(Text(v, "departure_actual_at"))},
                {"Arrivée", OrDash(Text(v, "arrival_port")) + " · " + ReportInstant(Text(v, "arrival_actual_at"))},
                {"Cargaison", v.at("is_ballast").as_bool() ? "À vide" : OrDash(Text(v, "cargo_type"))},
                {"Tonnage prévu", Number(v.if_contains("cargo_tonnage_planned"), "t", 0)}}});
  doc.Add(documents::KeyValues{
      .title = "Relevés",
      .items = {{"Gazole au départ", Number(v.if_contains("fuel_tank_level_start_liters"), "L", 0)},
                {"Gazole à l'arrivée", Number(v.if_contains("fuel_tank_level_end_liters"), "L", 0)},
                {"Heures moteur au départ", Number(v.if_contains("engine_hours_start"), "h")},
                {"Heures moteur à l'arrivée", Number(v.if_contains("engine_hours_end"), "h")}}});
  // Without locks the whole section is left out, heading included, whereas the journal section
  // below keeps its heading and says that nothing was entered.
  if (!locks.empty()) {
    documents::Table table{.columns = {{"Écluse", 3}, {"Voie", 2}, {"Passée le", 2}}};
    for (const auto& l : locks) table.rows.push_back({l.name, OrDash(l.waterway), ReportInstant(l.passed_at)});
    doc.Add(documents::Heading{"Écluses", 2}).Add(std::move(table));
  }
  doc.Add(documents::Heading{"Journal", 2});
  if (events.empty()) {
    doc.Add(documents::Paragraph{.text = "Aucun événement saisi.", .muted = true});
  } else {
    documents::Table table{.columns = {{"Date", 2}, {"Événement", 2}, {"Détails", 5}, {"Saisi par", 2}}};
    for (const auto& e : events)
      table.rows.push_back({ReportInstant(e["event_at"].AsString()), EventTypeLabel(e["event_type"].AsString()),
                            EventDetails(e), e["created_by_name"].AsString()});
    // Moved in only after the rows are filled, as the document takes over the table's contents
    // here.
    doc.Add(std::move(table));
  }
  return doc;
}

}  // namespace halovarde::journal
