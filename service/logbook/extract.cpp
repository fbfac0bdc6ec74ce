/*
 * Builds the extract for one boat and period: title, header and footer first, then a section for
 * each day that DaysAnswer returns. LogbookExtract gathers the data and AddDay lays out one day
 * from its JSON object, while the small helpers turn dates, instants and minute ranges into French
 * text. Several missing values print as "—", so that a gap shows on the page.
 */
#include "logbook/extract.h"

#include <boost/json.hpp>

#include "fleet/fleet.h"
#include "logbook/day_rules.h"
#include "logbook/days.h"

namespace halovarde::logbook {
namespace json = boost::json;

namespace {

std::string Text(const json::value& v) { return v.is_string() ? std::string(v.as_string()) : ""; }

// "21/03/2026" from "2026-03-21".
std::string FrenchDate(const std::string& date) {
  // A text shorter than ten characters comes back unchanged, because substr throws when it starts
  // past the end.
  return date.size() < 10 ? date : date.substr(8, 2) + "/" + date.substr(5, 2) + "/" + date.substr(0, 4);
}

// "14h05" in local time for an instant, "—" when none.
std::string LocalClock(const json::value& v, const DayWindow& day) {
  // A value that is not a string, such as null, and a text ParseIso cannot read both end as "—".
  auto t = v.is_string() ? ParseIso(v.as_string()) : std::nullopt;
  if (!t) return "—";
  // MinuteOfDay clamps to the printed day: 845 minutes gives "14h05", an instant before the day
  // begins gives "00h00" and one at or after its end gives "24h00".
  int m = MinuteOfDay(day, *t);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02dh%02d", m / 60, m % 60);
  return buf;
}

std::string RestRanges(const json::array& ranges) {
  std::string out;
  for (const auto& r : ranges) {
    // Both ends are minutes of the day, so 1080 to 1440 prints as "18h00 → 24h00"; the separator
    // goes in only once `out` holds a range.
    auto from = static_cast<int>(r.at("from_min").as_int64()), to = static_cast<int>(r.at("to_min").as_int64());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02dh%02d → %02dh%02d", from / 60, from % 60, to / 60, to % 60);
    out += (out.empty() ? "" : "  ·  ") + std::string(buf);
  }
  return out.empty() ? "—" : out;
}

void AddDay(documents::Document& doc, const json::object& day) {
  // `at` throws on a missing key, so the fields read in this method must be present in the day's
  // object, with null allowed only where the code tests for it or goes through Text or LocalClock.
  const std::string date = Text(day.at("entry_date"));
  const DayWindow window = WindowOf(date);
  doc.Add(documents::Heading{"Journée du " + FrenchDate(date), 2});
  // signed_at is cut to 16 characters, as in "2026-03-21T14:05", and marked UTC, whereas boarding
  // and leaving are printed in the day's local time.
  std::vector<std::pair<std::string, std::string>> items = {
      {"Mode d'exploitation", day.at("operating_mode").is_string() ? Text(day.at("operating_mode")) : "—"},
      {"Navigation", FormatDuration(static_cast<int>(day.at("navigation_minutes").as_int64()))},
      {"Chargement / déchargement", FormatDuration(static_cast<int>(day.at("cargo_minutes").as_int64()))},
      {"Signature", day.at("is_signed").as_bool()
                        ? Text(day.at("signed_by_name")) + ", " + Text(day.at("signed_at")).substr(0, 16) + " UTC"
                        : "non signée"}};
  if (day.at("is_signed").as_bool()) items.push_back({"Empreinte (SHA-256)", Text(day.at("content_hash"))});
  doc.Add(documents::KeyValues{.items = items});
  documents::Table crew{.columns = {{"Membre", 2.2},
                                    {"Fonction", 1.3},
                                    {"Livret", 1.1},
                                    {"Travail", 0.8, documents::Align::kRight},
                                    {"Repos", 0.8, documents::Align::kRight},
                                    {"Repos de → à", 2.6},
                                    {"Embarq.", 0.8},
                                    {"Débarq.", 0.8}}};
  for (const auto& v : day.at("crew").as_array()) {
    const auto& c = v.as_object();
    crew.rows.push_back({Text(c.at("crew_name")).empty() ? "—" : Text(c.at("crew_name")), Text(c.at("crew_function")),
                         Text(c.at("service_book_number")).empty() ? "—" : Text(c.at("service_book_number")),
                         FormatDuration(static_cast<int>(c.at("work_minutes").as_int64())),
                         FormatDuration(static_cast<int>(c.at("rest_minutes").as_int64())),
                         RestRanges(c.at("rest_periods").as_array()), LocalClock(c.at("boarded_at"), window),
                         LocalClock(c.at("left_at"), window)});
  }
  if (crew.rows.empty()) doc.Add(documents::Paragraph{.text = "Aucun membre.", .muted = true});
  else doc.Add(std::move(crew));
  for (const auto& v : day.at("violations").as_array())
    doc.Add(documents::Paragraph{.text = "Écart : " + Text(v.at("message")), .bold = true});
}

}  // namespace

documents::Document LogbookExtract(db::Connection& conn, const std::string& org, const std::string& boat,
                                   const std::string& from, const std::string& to) {
  auto boats = fleet::BoatSummaries(conn, org, {boat});
  // A boat without a summary leaves the name empty instead of making `at` throw; the key-value
  // block then shows "—".
  const std::string name = boats.count(boat) ? boats.at(boat).name : "";
  documents::Document doc{.title = "Livre de bord " + name + " " + from};
  doc.header_left = "Livre de bord — " + name;
  doc.header_right = FrenchDate(from) + " – " + FrenchDate(to);
  doc.footer = "Tenue assistée — ne remplace pas le carnet officiel papier.";
  doc.Add(documents::Heading{"Livre de bord réglementaire"});
  doc.Add(documents::KeyValues{.items = {{"Bateau", name.empty() ? "—" : name},
                                         {"Période", FrenchDate(from) + " – " + FrenchDate(to)}}});
  // The loop below walks this list from its end, so it relies on DaysAnswer giving the newest day
  // first.
  auto days = DaysAnswer(conn, org, boat, from, to);
  if (days.empty()) doc.Add(documents::Paragraph{.text = "Aucune journée renseignée sur cette période."});
  // Oldest first, as the paper book reads.
  for (auto it = days.rbegin(); it != days.rend(); ++it) AddDay(doc, it->as_object());
  return doc;
}

}  // namespace halovarde::logbook
