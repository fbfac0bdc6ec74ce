/*
 * Holds the journal's rules as functions over fixed lists, with no changing state. The type, party
 * and reason lists answer the membership questions, and a label list parallel to the types gives
 * the French names. ExactDecimal brings JSON numbers and texts to one canonical text through
 * CanonicalDecimal; event_record stores that text for decimals and also reads numbers sent as text
 * with it. JournalBefore, with OrderRank, is the order in which journal.cpp sorts events.
 */
#include "journal/event_rules.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <tuple>

namespace halovarde::journal {

namespace {

// kLabels is matched to this list by position, so a type inserted here needs its label at the same
// index there. A label missing at the end would still compile and come out empty.
constexpr std::array<std::string_view, 27> kTypes = {
    "voyage_start", "voyage_end",   "arrival",       "lock_passage",    "lock_in",       "lock_out",
    "wait",         "fuel",         "loading",       "loading_start",   "loading_end",   "unloading",
    "unloading_start", "unloading_end", "incident",  "incident_end",    "night_stop",    "pause_start",
    "pause_end",    "mooring",      "mooring_end",   "pilot_in",        "pilot_out",     "note",
    "crew_change",  "barge_couple", "barge_decouple"};
constexpr std::array<std::string_view, 5> kOwnCall = {"voyage_start", "voyage_end", "crew_change", "barge_couple",
                                                      "barge_decouple"};
constexpr std::array<std::string_view, 6> kParties = {"vnf", "shipper", "receiver", "us", "freight_forwarder", "other"};
constexpr std::array<std::string_view, 7> kReasons = {"mise_a_port",  "en_attente",   "arret_nuit", "panne_bateau",
                                                      "panne_ouvrage", "maintenance", "autre"};

template <std::size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// For example, " 007,50" is trimmed, becomes "007.50", splits into "007" and "50", and ends as
// "7.5".
std::optional<std::string> CanonicalDecimal(std::string text) {
  auto trim = [](std::string& s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  };
  trim(text);
  std::replace(text.begin(), text.end(), ',', '.');
  auto dot = text.find('.');
  std::string whole = text.substr(0, dot), frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  auto digits = [](const std::string& s) { return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); };
  // digits() is true for empty text, so empty parts need their own tests: "", "." and "5." are
  // refused, while ".5" goes on and becomes "0.5".
  if ((whole.empty() && frac.empty()) || !digits(whole) || !digits(frac) || (dot != std::string::npos && frac.empty()))
    return std::nullopt;
  while (whole.size() > 1 && whole.front() == '0') whole.erase(whole.begin());
  if (whole.empty()) whole = "0";
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  // Measured after the zeros are stripped: "1.5000000" passes as "1.5", but "1.2345678" is
  // refused, not rounded.
  if (whole.size() > 9 || frac.size() > 6) return std::nullopt;
  return frac.empty() ? whole : whole + "." + frac;
}

constexpr std::array<std::string_view, 27> kLabels = {
    "Départ",          "Fin voyage",        "Arrivée",         "Passage écluse",   "Entrée écluse",    "Sortie écluse",
    "Attente",         "Avitaillement",     "Chargement",      "Début chargement", "Fin chargement",   "Déchargement",
    "Début déchargement", "Fin déchargement", "Début incident", "Fin incident",     "Arrêt nuit",       "Pause",
    "Reprise",         "Amarrage",          "Reprise navigation", "Entrée pilote",  "Sortie pilote",    "Note",
    "Relais équipage", "Prise de barge",    "Dépôt de barge"};

}  // namespace

std::string EventTypeLabel(std::string_view type) {
  auto it = std::find(kTypes.begin(), kTypes.end(), type);
  return std::string(it == kTypes.end() ? type : kLabels[it - kTypes.begin()]);
}

const std::vector<std::string_view>& EventTypes() {
  static const std::vector<std::string_view> kList(kTypes.begin(), kTypes.end());
  return kList;
}

bool IsEventType(std::string_view type) { return In(kTypes, type); }
bool HasOwnCall(std::string_view type) { return In(kOwnCall, type); }
bool IsLockEvent(std::string_view type) { return type == "lock_in" || type == "lock_out" || type == "lock_passage"; }
bool IsIncidentParty(std::string_view party) { return In(kParties, party); }
bool IsMooringReason(std::string_view reason) { return In(kReasons, reason); }

std::optional<std::string> ExactDecimal(const boost::json::value& v) {
  if (v.is_string()) return CanonicalDecimal(std::string(v.as_string()));
  if (v.is_int64()) return v.as_int64() < 0 ? std::nullopt : CanonicalDecimal(std::to_string(v.as_int64()));
  if (v.is_uint64()) return CanonicalDecimal(std::to_string(v.as_uint64()));
  // A JSON 1e3 arrives here as the double 1000 and gives "1000", whereas the text "1e3" is refused
  // for its letter.
  if (v.is_double()) {
    // The shortest fixed text that reads back as the same number ("12.345", not 12.3449999…).
    double d = v.as_double();
    if (!std::isfinite(d) || d < 0 || d >= 1e9) return std::nullopt;
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed);
    // Very small numbers such as 1e-100 need more than 64 characters in fixed notation and are
    // refused here.
    if (ec != std::errc()) return std::nullopt;
    return CanonicalDecimal(std::string(buf.data(), end));
  }
  return std::nullopt;
}

int OrderRank(std::string_view type) { return type == "voyage_start" ? 0 : type == "voyage_end" ? 2 : 1; }

// The times are compared as text, which follows time only while they share one format and zone. A
// voyage_start at the same event_at as a note sorts first (rank 0 against 1) even if it was
// created later.
bool JournalBefore(const OrderKey& a, const OrderKey& b) {
  return std::forward_as_tuple(a.event_at, OrderRank(a.type), a.created_at, a.creation_seq) <
         std::forward_as_tuple(b.event_at, OrderRank(b.type), b.created_at, b.creation_seq);
}

std::string DangerousBoxesRefusal(std::optional<long long> boxes, std::optional<long long> dangerous) {
  // An unknown box count is taken as 0, so 2 dangerous boxes without a total are refused and 0 are
  // accepted.
  if (dangerous && *dangerous > boxes.value_or(0))
    return "Le nombre de boîtes dangereuses ne peut dépasser le nombre de boîtes.";
  return "";
}

}  // namespace halovarde::journal
