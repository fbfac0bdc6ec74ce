/*
 * Each line is parsed and tried first as an own-fix sentence; the remaining VDM and VDO sentences
 * go to an assembler that joins fragments into messages. Own-boat data flows through OwnTrack,
 * which checks each position against the last accepted one, and through MergeStatic; other boats'
 * messages become traffic. OwnTrack carries speed, course, heading and status from line to line,
 * so the result depends on line order.
 */
#include "positions/ingest.h"

#include <chrono>
#include <cmath>

namespace halovarde::positions {

namespace {

using std::chrono::milliseconds;
constexpr std::int64_t kDayMs = 86'400'000;

SystemTime FromMs(std::int64_t ms) { return SystemTime(milliseconds(ms)); }
std::int64_t Ms(SystemTime t) { return t.time_since_epoch().count(); }

// The instant of a time of day (and, when known, a date) nearest `now`.
SystemTime SentenceTime(const OwnFixPart& part, SystemTime now) {
  if (part.date_days && part.time_of_day_ms) return FromMs(*part.date_days * kDayMs + *part.time_of_day_ms);
  if (!part.time_of_day_ms) return now;
  // Midnight UTC of the current day, by integer division.
  std::int64_t today = Ms(now) / kDayMs * kDayMs;
  std::int64_t best = today + *part.time_of_day_ms;
  // Handles times on either side of midnight. With now at 00:00:10 and a sentence of 23:59:58,
  // today's candidate lies almost a day ahead and yesterday's 12 seconds back, so yesterday's
  // wins.
  for (std::int64_t candidate : {best - kDayMs, best + kDayMs})
    if (std::llabs(candidate - Ms(now)) < std::llabs(best - Ms(now))) best = candidate;
  return FromMs(best);
}

// What the sentences say of the own boat, assembled over the lines: a position sentence (RMC,
// GGA, or the own transponder's report) makes a fix carrying the latest speed, course and heading.
class OwnTrack {
 public:
  OwnTrack(BatchOutcome& out, std::optional<Fix> previous, SystemTime now)
      : out_(out), previous_(std::move(previous)), now_(now) {}

  // The values are kept before the position is tested, so a sentence carrying only speed, course
  // or heading still contributes to the next fix.
  void AddNmea(const OwnFixPart& part, SystemTime at) {
    if (part.sog_knots) sog_ = part.sog_knots;
    if (part.cog_deg) cog_ = part.cog_deg;
    if (part.heading_deg) heading_ = part.heading_deg;
    // A rough accuracy from the dilution: an HDOP of 0.9 gives 4.5. It stays in force until
    // another HDOP arrives.
    if (part.hdop) accuracy_ = *part.hdop * 5.0;
    if (!part.latitude || !part.longitude) return;
    Offer({*part.latitude, *part.longitude, at, sog_, cog_, heading_}, std::nullopt, accuracy_);
  }

  // Speed and course come from this report alone, while heading and status are remembered; a
  // message without a position can therefore still supply them to later fixes.
  void AddAis(const AisMessage& m, SystemTime at) {
    if (m.navigation_status) status_ = m.navigation_status;
    if (m.heading_deg) heading_ = static_cast<double>(*m.heading_deg);
    if (!m.latitude || !m.longitude) return;
    Offer({*m.latitude, *m.longitude, at, m.sog_knots, m.cog_deg, heading_}, status_,
          m.accuracy ? std::optional<double>(*m.accuracy ? 10.0 : 50.0) : std::nullopt);
  }

 private:
  void Offer(Fix fix, std::optional<int> status, std::optional<double> accuracy) {
    // RMC and GGA of the same instant describe one fix.
    if (!out_.fixes.empty() && out_.fixes.back().fix.at == fix.at) return;
    auto verdict = CheckFix(fix, previous_, now_);
    if (verdict != FixVerdict::kAccepted) {
      ++out_.refused[VerdictName(verdict)];
      return;
    }
    // Only an accepted fix becomes the reference, so a refused jump does not distort the check of
    // the next one.
    previous_ = fix;
    out_.fixes.push_back({fix, kSourceNmea, status ? status : status_, accuracy, std::nullopt});
  }

  BatchOutcome& out_;
  std::optional<Fix> previous_;
  SystemTime now_;
  std::optional<double> sog_, cog_, heading_, accuracy_;
  std::optional<int> status_;
};

// An absent value leaves the earlier one standing, so messages that each carry part of the static
// data add up.
template <typename T>
void Take(std::optional<T>& into, const std::optional<T>& value) {
  if (value) into = value;
}

void MergeStatic(BatchOutcome& out, const AisMessage& m, SystemTime at) {
  bool carries = m.type == 5 || m.type == 19 || m.type == 24 || (m.type == 8 && m.dac == 200 && m.fid == 10);
  if (!carries) return;
  auto& s = out.own_static ? *out.own_static : out.own_static.emplace();
  s.at = at;
  Take(s.name, m.name);
  Take(s.callsign, m.callsign);
  Take(s.eni, m.eni);
  Take(s.imo, m.imo);
  Take(s.ship_type_code, m.ship_type_code);
  Take(s.inland_ship_type, m.inland_ship_type);
  Take(s.hazard_cones, m.hazard_cones);
  Take(s.length_meters, m.length_m());
  Take(s.beam_meters, m.beam_m());
  Take(s.draught_meters, m.draught_m ? m.draught_m : m.inland_draught_m);
  Take(s.loaded, m.loaded);
  // Type 8 leaves the class learnt from another message untouched.
  if (m.type != 8) s.ais_class = m.ais_class();
  if (m.type == 5) {
    // Unlike the static data, each type 5 message replaces the whole declaration, so a member it
    // lacks clears the earlier value.
    auto& d = out.declared ? *out.declared : out.declared.emplace();
    d.at = at;
    d.destination_text = m.destination;
    d.draught_meters = m.draught_m;
    d.eta_declared = DeclaredEta(m, at);
  }
}

}  // namespace

std::optional<std::string> DeclaredEta(const AisMessage& m, SystemTime now) {
  using namespace std::chrono;
  if (!m.eta_month || !m.eta_day || *m.eta_month > 12 || *m.eta_day > 31) return std::nullopt;
  auto today = year_month_day(floor<days>(now));
  // Years are tried in ascending order and the first date no more than 30 days past wins. On 20
  // December 2024, 5 January gives 2025; on 10 January 2024, 28 December gives 2023.
  for (int y = static_cast<int>(today.year()) - 1; y <= static_cast<int>(today.year()) + 1; ++y) {
    year_month_day date{year(y), month(static_cast<unsigned>(*m.eta_month)), day(static_cast<unsigned>(*m.eta_day))};
    // Skips dates a year does not have, such as 29 February outside leap years; day or month 0
    // fails here too.
    if (!date.ok()) continue;
    auto at = sys_days(date) + hours(m.eta_hour.value_or(0)) + minutes(m.eta_minute.value_or(0));
    if (at >= now - days(30)) return FormatIso(time_point_cast<milliseconds>(at));
  }
  return std::nullopt;
}

BatchOutcome ReadBatch(const BatchInput& input) {
  BatchOutcome out;
  out.own_mmsi = input.own_mmsi;
  OwnTrack own(out, input.previous, input.now);
  // Lives for one batch, so fragments split between two batches are not joined.
  AisAssembler assembler;
  for (const auto& line : *input.lines) {
    ++out.lines;
    auto parsed = ParseLine(line);
    // Empty lines count in `lines` but not as refused.
    if (parsed.error == LineError::kEmpty) continue;
    if (parsed.error != LineError::kNone) {
      ++out.refused[parsed.error == LineError::kChecksum ? "checksum" : "malformed"];
      continue;
    }
    ++out.sentences;
    const auto& s = parsed.sentence;
    SystemTime tagged = s.received_ms ? FromMs(*s.received_ms) : input.now;
    if (auto part = ReadOwnFix(s)) {
      own.AddNmea(*part, s.received_ms ? tagged : SentenceTime(*part, input.now));
      continue;
    }
    // Other valid sentences are passed over without counting as refused.
    if (s.start != '!' || (s.type != "VDM" && s.type != "VDO")) continue;
    auto r = assembler.Add(s);
    if (r.status == AisAssembler::Status::kInvalid) ++out.refused["malformed"];
    // Also the case of a fragment still waiting for the rest of its message.
    if (!r.message) continue;
    ++out.ais_messages;
    auto& m = *r.message;
    // The first own message names the boat when no MMSI was given; from then on, other messages
    // with that MMSI count as own as well.
    if (m.own && !out.own_mmsi) out.own_mmsi = m.mmsi;
    if (m.own || (out.own_mmsi && m.mmsi == *out.own_mmsi)) {
      out.last_own_ais_at = tagged;
      own.AddAis(m, tagged);
      MergeStatic(out, m, tagged);
    } else {
      out.traffic.push_back({std::move(m), tagged});
    }
  }
  return out;
}

}  // namespace halovarde::positions
