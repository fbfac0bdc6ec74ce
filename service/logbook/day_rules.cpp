/*
 * Judges a day held as minute ranges counted from its midnight. Merge puts the ranges in a normal
 * form, from which totals, gaps, overlaps and differences are worked out, so callers may pass them
 * unsorted or overlapping. Violations looks up the mode, compares the navigation with its maximum,
 * then hands the crew lines one by one to CheckRest, which measures rest as the gaps between work
 * ranges.
 */
#include "logbook/day_rules.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>

#include "core/ids.h"

namespace halovarde::logbook {
namespace {

constexpr int kDay = 1440;
constexpr std::size_t kMaxPeriods = 8;

// Rest as one cycle of the day: the rest ending at midnight joins the rest starting at midnight
// (the night of one day goes on into the next).
std::vector<Range> CyclicRest(const std::vector<Range>& work) {
  auto rest = Complement(work);
  // Two ranges are needed: a day without work gives the single range 0–1440, which would otherwise
  // be joined to itself and popped. Work 480–1080 leaves 0–480 and 1080–1440, which become
  // -360–480, one rest of 840 minutes.
  if (rest.size() >= 2 && rest.front().from == 0 && rest.back().to == kDay) {
    rest.front().from = rest.back().from - kDay;
    rest.pop_back();
  }
  return rest;
}

int LongestRest(const std::vector<Range>& work) {
  int longest = 0;
  for (const auto& r : CyclicRest(work)) longest = std::max(longest, r.to - r.from);
  return longest;
}

// Whether one rest range covers the night window [from, to) (from > to: across midnight).
bool RestsThrough(const std::vector<Range>& work, int from, int to) {
  // A joined rest starts below 0, so the window is shifted the same way: 22:00 to 06:00 becomes
  // -120 to 360, which a rest of -360–480 covers.
  if (from > to) from -= kDay;
  for (const auto& r : CyclicRest(work))
    if (r.from <= from && r.to >= to) return true;
  return false;
}

std::string Clock(int minute) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02dh%02d", minute / 60, minute % 60);
  return buf;
}

void CheckRest(const OperatingMode& mode, const CrewRest& m, std::vector<std::string>& out) {
  if (m.work.empty()) return;
  const std::string who = m.name.empty() ? "Membre sans nom" : m.name;
  // The sum of all gaps, however short, which modes A2 and B count; A1 needs one long gap and
  // calls LongestRest instead.
  const int rest = kDay - TotalMinutes(m.work);
  if (mode.code == "A1") {
    if (LongestRest(m.work) < 480)
      out.push_back(who + " : repos ininterrompu de " + FormatDuration(LongestRest(m.work)) +
                    ", inférieur aux 8h00 exigées en mode A1.");
    else if (!RestsThrough(m.work, 22 * 60, 6 * 60))
      out.push_back(who + " : pas de repos continu entre " + Clock(22 * 60) + " et " + Clock(6 * 60) +
                    " (mode A1).");
  } else if (mode.code == "A2") {
    if (rest < 480)
      out.push_back(who + " : repos de " + FormatDuration(rest) + ", inférieur aux 8h00 exigées en mode A2.");
    else if (!RestsThrough(m.work, 23 * 60, 5 * 60))
      out.push_back(who + " : pas de 6h00 de repos continu entre " + Clock(23 * 60) + " et " + Clock(5 * 60) +
                    " (mode A2).");
  } else if (mode.code == "B") {
    // An unknown previous day counts as full rest, so a gap in the records raises no message. With
    // 600 minutes today and 700 the day before, 1300 is under 1440 and is reported as 21h40.
    const int two_days = rest + m.previous_day_rest_minutes.value_or(kDay);
    if (two_days < kDay)
      out.push_back(who + " : repos de " + FormatDuration(two_days) +
                    " sur 48 heures, inférieur aux 24h00 exigées en mode B.");
  }
}

}  // namespace

std::vector<Range> Merge(std::vector<Range> ranges) {
  // Inverted ranges must go before the join: 600–500 would otherwise take 100 minutes off a total.
  std::erase_if(ranges, [](const Range& r) { return r.to <= r.from; });
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
  std::vector<Range> out;
  for (const auto& r : ranges) {
    // The larger end is kept because a range can lie inside the one before it: 0–100 then 20–50
    // stays 0–100.
    if (!out.empty() && r.from <= out.back().to) out.back().to = std::max(out.back().to, r.to);
    else out.push_back(r);
  }
  return out;
}

int TotalMinutes(const std::vector<Range>& ranges) {
  int total = 0;
  for (const auto& r : Merge(ranges)) total += r.to - r.from;
  return total;
}

std::vector<Range> Complement(const std::vector<Range>& ranges) {
  std::vector<Range> out;
  // `point` is where the time covered so far ends. Ranges 480–720 and 780–1080 give 0–480, 720–780
  // and 1080–1440.
  int point = 0;
  for (const auto& r : Merge(ranges)) {
    if (r.from > point) out.push_back({point, r.from});
    point = std::max(point, r.to);
  }
  if (point < kDay) out.push_back({point, kDay});
  return out;
}

int OverlapMinutes(const std::vector<Range>& a, const std::vector<Range>& b) {
  int total = 0;
  // Merging each side first keeps a minute from being counted twice. Pairs that don't meet give a
  // negative difference, raised to 0; 480–720 against 600–780 gives 120.
  for (const auto& x : Merge(a))
    for (const auto& y : Merge(b)) total += std::max(0, std::min(x.to, y.to) - std::max(x.from, y.from));
  return total;
}

std::vector<Range> Subtract(const std::vector<Range>& ranges, const std::vector<Range>& removed) {
  // Removal is an intersection with what `removed` leaves of the day: 480–1080 without 720–780
  // gives 480–720 and 780–1080.
  auto keep = Complement(removed);
  std::vector<Range> out;
  for (const auto& x : Merge(ranges))
    for (const auto& k : keep)
      if (std::min(x.to, k.to) > std::max(x.from, k.from)) out.push_back({std::max(x.from, k.from), std::min(x.to, k.to)});
  return out;
}

std::string WorkPeriodsRefusal(const std::vector<Range>& periods) {
  if (periods.size() > kMaxPeriods) return "Au plus 8 plages horaires par jour.";
  for (const auto& p : periods) {
    // 1440 is accepted so that a period can end at midnight; as a start it fails the next test,
    // since no accepted end lies after it.
    if (p.from < 0 || p.from > kDay || p.to < 0 || p.to > kDay) return "Les heures vont de 0 à 1440 minutes.";
    if (p.to <= p.from) return "L’heure de fin doit être après l’heure de début";
  }
  // Once sorted by start, comparing neighbours is enough to find an overlap. Periods that only
  // touch, such as 480–720 and 720–900, pass.
  auto sorted = periods;
  std::sort(sorted.begin(), sorted.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i].from < sorted[i - 1].to) return "Les plages horaires se chevauchent.";
  return "";
}

const std::vector<OperatingMode>& OperatingModes() {
  // Built on the first call and then kept, so the pointers FindMode returns into it stay valid.
  // CheckRest tests the same codes itself: a mode added here without a branch there would get the
  // navigation check but no rest check.
  static const std::vector<OperatingMode> kModes = {
      {"A1", "A1 — navigation jusqu'à 14 h",
       "Navigation de 14 h au plus par 24 h. Repos : 8 h ininterrompues, dont une pause de 8 h entre 22 h et 6 h.",
       14 * 60},
      {"A2", "A2 — navigation jusqu'à 18 h",
       "Navigation de 18 h au plus par 24 h. Repos : 8 h, dont 6 h d'affilée entre 23 h et 5 h.", 18 * 60},
      {"B", "B — navigation continue",
       "Navigation jusqu'à 24 h par 24 h. Repos : 24 h par période de 48 h ; équipage renforcé.", 24 * 60},
  };
  return kModes;
}

const OperatingMode* FindMode(std::string_view code) {
  for (const auto& m : OperatingModes())
    if (m.code == code) return &m;
  return nullptr;
}

std::vector<std::string> Violations(const std::optional<std::string>& mode_code, int navigation_minutes,
                                    const std::vector<CrewRest>& crew) {
  std::vector<std::string> out;
  const OperatingMode* mode = mode_code ? FindMode(*mode_code) : nullptr;
  // An unknown code is reported like a missing one, and without a mode there is no limit to
  // compare with, so the other checks are skipped.
  if (!mode) {
    out.push_back("Mode d'exploitation non renseigné.");
    return out;
  }
  if (navigation_minutes > mode->max_navigation_minutes)
    out.push_back("Navigation de " + FormatDuration(navigation_minutes) + ", au-delà des " +
                  FormatDuration(mode->max_navigation_minutes) + " permises en mode " + mode->code + ".");
  for (const auto& m : crew) CheckRest(*mode, m, out);
  return out;
}

std::string FormatDuration(int minutes) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%dh%02d", minutes / 60, minutes % 60);
  return buf;
}

std::string ContentFingerprint(const boost::json::object& canonical) { return Sha256Hex(boost::json::serialize(canonical)); }

}  // namespace halovarde::logbook
